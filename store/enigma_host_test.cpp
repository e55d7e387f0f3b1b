/*
 * Checks how a user's stored status becomes a standing, and what the host reports when its
 * database is missing, whole or short of a table. The first test needs no database; the second
 * builds one in a temporary directory.
 */
#include "store/enigma_host.h"

#include <gtest/gtest.h>

#include "tests/support/enigma_board.h"
#include "tests/support/temp_dir.h"

namespace {

TEST(EnigmaHost, WhatThePassMakesOfAUser) {
    struct Case {
        const char* What;
        bool Found;
        int Status;
        HostLevel Level;
        bool Deleted;
    };
    // A status of -1 has two meanings here: with a row it leaves the user waiting, without one he
    // counts as deleted. Found must therefore be tested before Status.
    const Case Cases[] = {
        {"inactive: still waiting", true, 1, HostLevel::NewUser, false},
        {"activated by the sysop", true, 2, HostLevel::Above, false},
        {"disabled by him", true, 0, HostLevel::NewUser, true},
        {"locked by him", true, 3, HostLevel::NewUser, true},
        {"his row deleted", false, -1, HostLevel::NewUser, true},
        {"no status", true, -1, HostLevel::NewUser, false},
        {"a status ENiGMA does not set", true, 7, HostLevel::NewUser, false},
    };
    for (const Case& K : Cases) {
        SCOPED_TRACE(K.What);
        EnigmaUser U;
        U.Found = K.Found;
        U.Status = K.Status;
        const HostStanding S = EnigmaStandingOf(U);
        EXPECT_TRUE(S.Found);
        EXPECT_EQ(S.Level, K.Level);
        EXPECT_EQ(S.Deleted, K.Deleted);
        EXPECT_EQ(S.RecordNumber, 0u);
    }
}

TEST(EnigmaHost, TheHostSaysWhyItCannotBeUsed) {
    TempDir Dir;
    HostSetting Host;
    ASSERT_EQ(HostSettingFrom(("enigma:" + Dir.Path()).c_str(), nullptr, Host), "");
    const Board B = BoardOf({.DataDir = Dir.Path()}, Host);
    EXPECT_EQ(HostDescription(B), "ENiGMA\xab database " + Dir / "user.sqlite3");
    EXPECT_NE(HostProblem(B).find("is not there"), std::string::npos) << HostProblem(B);
    // B is built once and stays the same while the file changes beneath it, so each answer has to
    // come from a fresh look at the database.
    EnigmaFixtureWrite(Dir / "user.sqlite3", {{"Nora Quill", 1}});
    EXPECT_EQ(HostProblem(B), "");
    EnigmaFixtureExec(Dir / "user.sqlite3", "DROP TABLE user_group_member");
    EXPECT_NE(HostProblem(B).find("has no table user_group_member"), std::string::npos);
}

} // namespace
