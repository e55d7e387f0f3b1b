/*
 * Checks how the text of QUORIX_HOST and its companion settings becomes a HostSetting, or a
 * message saying why it was refused. Both tests run a table of values through HostSettingFrom, one
 * by the overload that takes the group list, the other by the one that takes a HostEnvironment,
 * and compare the returned text together with the fields left in the setting. A refused value must
 * leave Kind at its default, Renegade.
 */
#include "store/host_setting.h"

#include <gtest/gtest.h>

namespace {

TEST(HostSetting, WhatQuorixHostMayHold) {
    struct Case {
        const char* Value; // null: unset
        HostKind Kind;
        const char* Database;
        const char* Wrong; // part of the message, "" when none
    };
    const Case Cases[] = {
        {nullptr, HostKind::Renegade, "", ""},
        {"", HostKind::Renegade, "", ""},
        {"renegade", HostKind::Renegade, "", ""},
        {"RENEGADE", HostKind::Renegade, "", ""},
        {"enigma:/bbs/enigma/db", HostKind::Enigma, "/bbs/enigma/db/user.sqlite3", ""},
        {"enigma:/bbs/enigma/db/", HostKind::Enigma, "/bbs/enigma/db/user.sqlite3", ""},
        {"ENIGMA:db", HostKind::Enigma, "db/user.sqlite3", ""},
        {"enigma:", HostKind::Renegade, "", "QUORIX_HOST=enigma: names no directory"},
        {"enigma", HostKind::Renegade, "",
         "QUORIX_HOST=enigma: not renegade, enigma:DIRECTORY or synchronet:CTRL"},
        {"synchronet:/sbbs/ctrl", HostKind::Synchronet, "", ""},
        {"Synchronet:", HostKind::Renegade, "", "QUORIX_HOST=Synchronet: names no ctrl directory"},
        {"mystic:/bbs", HostKind::Renegade, "",
         "QUORIX_HOST=mystic:/bbs: not renegade, enigma:DIRECTORY or synchronet:CTRL"},
        {" renegade", HostKind::Renegade, "", "QUORIX_HOST= renegade: not"},
    };
    for (const Case& K : Cases) {
        SCOPED_TRACE(K.Value != nullptr ? K.Value : "unset");
        HostSetting S;
        const std::string Why = HostSettingFrom(K.Value, nullptr, S);
        if (*K.Wrong != '\0') {
            // Only the start of the message is compared, so a row may give just the part that
            // matters, as the last one does by ending at "not".
            EXPECT_TRUE(Why.starts_with(K.Wrong)) << Why;
        } else {
            EXPECT_EQ(Why, "");
        }
        EXPECT_EQ(S.Kind, K.Kind);
        EXPECT_EQ(S.Database, K.Database);
    }
    HostSetting S;
    ASSERT_EQ(HostSettingFrom("enigma:/db", "members, vip", S), "");
    EXPECT_EQ(S.Groups, (std::vector<std::string>{"members", "vip"}));
    // The same setting is filled a second time: the groups of the first call must be replaced, not
    // added to, and an unset list gives the single group users.
    ASSERT_EQ(HostSettingFrom("enigma:/db", nullptr, S), "");
    EXPECT_EQ(S.Groups, std::vector<std::string>{"users"});
}

TEST(HostSetting, SynchronetTakesSbbsCtrlAndALockTime) {
    struct Case {
        const char* Value;
        const char* SbbsCtrl;
        const char* Seconds;
        const char* Directory; // "" when the value is refused
        int WaitMs;
    };
    // A path after the colon wins over SBBSCTRL, which serves when the path is empty or the colon
    // is left out; either way Directory ends in a slash. Lock seconds become milliseconds, 3
    // giving 3000 and unset giving 10000, while 0, 3601 and a word are refused.
    const Case Cases[] = {
        {"synchronet:/sbbs/ctrl", "/elsewhere", nullptr, "/sbbs/ctrl/", 10000},
        {"synchronet:", "/sbbs/ctrl/", nullptr, "/sbbs/ctrl/", 10000},
        {"synchronet", "/sbbs/ctrl", "3", "/sbbs/ctrl/", 3000},
        {"SYNCHRONET", nullptr, nullptr, "", 0},
        {"synchronet:/s", nullptr, "0", "", 0},
        {"synchronet:/s", nullptr, "ten", "", 0},
        {"synchronet:/s", nullptr, "3601", "", 0},
    };
    for (const Case& K : Cases) {
        SCOPED_TRACE(std::string(K.Value) + " " + (K.SbbsCtrl ? K.SbbsCtrl : "-") + " " +
                     (K.Seconds ? K.Seconds : "-"));
        HostEnvironment Env;
        Env.SbbsCtrl = K.SbbsCtrl;
        Env.LockSeconds = K.Seconds;
        HostSetting S;
        const std::string Why = HostSettingFrom(K.Value, Env, S);
        EXPECT_EQ(Why.empty(), *K.Directory != '\0') << Why;
        EXPECT_EQ(S.Directory, K.Directory);
        EXPECT_EQ(S.LockWaitMs, K.WaitMs);
        EXPECT_EQ(S.Kind, *K.Directory != '\0' ? HostKind::Synchronet : HostKind::Renegade);
    }
}

} // namespace
