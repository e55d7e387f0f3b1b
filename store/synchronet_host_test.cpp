/*
 * Checks the two functions that turn Synchronet data into the door's terms, each working only from
 * values handed in: one makes a standing of a decoded record, the other makes a validation set, or
 * a refusal, of a profile character. The reference board supplies the record and the main.ini they
 * start from.
 */
#include "store/synchronet_host.h"

#include <gtest/gtest.h>

#include "tests/support/synchronet_board.h"
#include "tests/support/temp_dir.h"

namespace {

TEST(SynchronetHost, WhatThePassMakesOfAUser) {
    struct Case {
        const char* Level;
        const char* Misc;
        HostLevel Standing;
        bool Deleted;
    };
    const Case Cases[] = {
        {"5", "20004", HostLevel::NewUser, false}, // an applicant
        {"20", "20004", HostLevel::Above, false},  // quick-validated by the sysop
        {"2", "20004", HostLevel::Below, false},   // lowered
        {"5", "20005", HostLevel::NewUser, true},  // del_user
        {"5", "20044", HostLevel::NewUser, true},  // deactivated
        {"50", "20045", HostLevel::Above, true},
    };
    // Starts from user 2's record, bytes 1000 to 1999 of user.tab, so the cases differ only in
    // level and misc.
    SbbsRecord Base;
    ASSERT_TRUE(SbbsDecode(
        ReadFileBytes(SbbsReference("board") + "data/user/user.tab").substr(1000, 1000), Base));
    for (const Case& K : Cases) {
        SCOPED_TRACE(std::string(K.Level) + " " + K.Misc);
        SbbsRecord R = Base;
        R.Fields[SbbsLevel] = K.Level;
        R.Fields[SbbsMisc] = K.Misc;
        // The new-user level is 5 here: 5 is NewUser, 20 and 50 are Above, 2 is Below, deleted or
        // not.
        const HostStanding S = SbbsStandingOf(R, 5);
        EXPECT_TRUE(S.Found);
        EXPECT_EQ(S.Level, K.Standing);
        EXPECT_EQ(S.Deleted, K.Deleted);
        EXPECT_EQ(S.RecordNumber, 0u);
    }
}

TEST(SynchronetHost, TheSetQuorixCfgNames) {
    const SbbsMainIni Ini =
        SbbsReadMainIni(ReadFileBytes(SbbsReference("board") + "ctrl/main.ini"));
    SbbsValSet Set;
    EXPECT_EQ(SbbsValSetFor('1', Ini, Set), "");
    EXPECT_EQ(Set.Level, 20);
    // Set still holds level 20 from the call before, so level 10 shows it was filled anew.
    EXPECT_EQ(SbbsValSetFor('0', Ini, Set), "");
    EXPECT_EQ(Set.Level, 10);
    const struct {
        char Letter;
        const char* Says;
    } Wrong[] = {{'3', "main.ini has no [valset:3]"},
                 {'A', "quick-validation set A in QUORIX.CFG line 10 is not a digit 0 to 9"},
                 {'\r', "quick-validation set code 13 in QUORIX.CFG line 10"}};
    for (const auto& W : Wrong) {
        EXPECT_TRUE(SbbsValSetFor(W.Letter, Ini, Set).starts_with(W.Says)) << W.Says;
    }
}

} // namespace
