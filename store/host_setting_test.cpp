/*
 * Runs HostSettingFrom over a table of accepted and refused values, then checks how the group list
 * is read. A refused value must give a message with the expected start and leave the Renegade kind
 * and an empty database.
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
    // A closing slash is added only where it is absent, and blanks are not trimmed, so " renegade"
    // is refused.
    const Case Cases[] = {
        {nullptr, HostKind::Renegade, "", ""},
        {"", HostKind::Renegade, "", ""},
        {"renegade", HostKind::Renegade, "", ""},
        {"RENEGADE", HostKind::Renegade, "", ""},
        {"enigma:/bbs/enigma/db", HostKind::Enigma, "/bbs/enigma/db/user.sqlite3", ""},
        {"enigma:/bbs/enigma/db/", HostKind::Enigma, "/bbs/enigma/db/user.sqlite3", ""},
        {"ENIGMA:db", HostKind::Enigma, "db/user.sqlite3", ""},
        {"enigma:", HostKind::Renegade, "", "QUORIX_HOST=enigma: names no directory"},
        {"enigma", HostKind::Renegade, "", "QUORIX_HOST=enigma: not renegade or enigma:DIRECTORY"},
        {"synchronet:/sbbs", HostKind::Renegade, "",
         "QUORIX_HOST=synchronet:/sbbs: not renegade or enigma:DIRECTORY"},
        {" renegade", HostKind::Renegade, "", "QUORIX_HOST= renegade: not"},
    };
    for (const Case& K : Cases) {
        SCOPED_TRACE(K.Value != nullptr ? K.Value : "unset");
        HostSetting S;
        const std::string Why = HostSettingFrom(K.Value, nullptr, S);
        if (*K.Wrong != '\0') {
            EXPECT_TRUE(Why.starts_with(K.Wrong)) << Why;
        } else {
            EXPECT_EQ(Why, "");
        }
        EXPECT_EQ(S.Kind, K.Kind);
        EXPECT_EQ(S.Database, K.Database);
    }
    HostSetting S;
    // The blank after the comma does not become part of the second group's name.
    ASSERT_EQ(HostSettingFrom("enigma:/db", "members, vip", S), "");
    EXPECT_EQ(S.Groups, (std::vector<std::string>{"members", "vip"}));
    // S still holds two groups from the call before, so this also shows that each call starts
    // afresh; a null list gives the single group "users".
    ASSERT_EQ(HostSettingFrom("enigma:/db", nullptr, S), "");
    EXPECT_EQ(S.Groups, std::vector<std::string>{"users"});
}

} // namespace
