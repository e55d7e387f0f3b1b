/*
 * Checks how an ENiGMA user record becomes a host standing, and what a host says about itself. The
 * first test hands filled-in EnigmaUser values straight to EnigmaStandingOf, with no database; the
 * second turns a setting into a Board and asks for its description and problem while the file
 * beneath it changes.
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
        bool InGroups;
        HostLevel Level;
        bool Deleted;
    };
    // Level follows group membership alone, Deleted follows status 0 or a missing row: status 2
    // outside the groups still gives NewUser, while status 0 inside them gives Above with Deleted
    // set.
    const Case Cases[] = {
        {"active, a newcomer: still waiting", true, 2, false, HostLevel::NewUser, false},
        {"inactive, from an old setup: still waiting", true, 1, false, HostLevel::NewUser, false},
        {"put into the groups by the sysop", true, 2, true, HostLevel::Above, false},
        {"inactive, put into the groups", true, 1, true, HostLevel::Above, false},
        {"disabled by him", true, 0, false, HostLevel::NewUser, true},
        {"disabled, in the groups", true, 0, true, HostLevel::Above, true},
        {"locked by ENiGMA: no change", true, 3, false, HostLevel::NewUser, false},
        {"locked, in the groups", true, 3, true, HostLevel::Above, false},
        {"his row deleted", false, -1, false, HostLevel::NewUser, true},
        {"no status", true, -1, false, HostLevel::NewUser, false},
        {"a status ENiGMA does not set", true, 7, false, HostLevel::NewUser, false},
    };
    for (const Case& K : Cases) {
        SCOPED_TRACE(K.What);
        EnigmaUser U;
        U.Found = K.Found;
        U.Status = K.Status;
        U.InGroups = K.InGroups;
        const HostStanding S = EnigmaStandingOf(U);
        // Expected even when the row is gone; that loss shows in Deleted.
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
    // One Board is asked again after each change, so the answer must come from the file as it is
    // now.
    EXPECT_NE(HostProblem(B).find("is not there"), std::string::npos) << HostProblem(B);
    EnigmaFixtureWrite(Dir / "user.sqlite3", {{"Nora Quill", 1}});
    EXPECT_EQ(HostProblem(B), "");
    EnigmaFixtureExec(Dir / "user.sqlite3", "DROP TABLE user_group_member");
    EXPECT_NE(HostProblem(B).find("has no table user_group_member"), std::string::npos);
}

} // namespace
