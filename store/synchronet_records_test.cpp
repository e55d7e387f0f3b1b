/*
 * Checks the record conversions and the planned changes against reference boards read from disk.
 * The main pattern takes a user's record from "board", changes it in memory and compares it byte
 * for byte with the same user's record in a board that holds the expected result. Smaller tests
 * use made-up values to reach limits and refusals. The last test covers the main.ini reader, which
 * also supplies the validation set used for the changes.
 */
#include "store/synchronet_records.h"

#include <gtest/gtest.h>

#include "store/synchronet_ini.h"
#include "tests/support/synchronet_board.h"
#include "tests/support/temp_dir.h"

namespace {

// Number counts from 1, as user numbers do: record 2 is bytes 1000 to 1999.
std::string RecordOf(const std::string& Board, std::size_t Number) {
    return ReadFileBytes(SbbsReference(Board) + "data/user/user.tab")
        .substr((Number - 1) * SbbsRecordSize, SbbsRecordSize);
}

SbbsValSet SetOne() {
    const SbbsMainIni Ini =
        SbbsReadMainIni(ReadFileBytes(SbbsReference("board") + "ctrl/main.ini"));
    // A missing set 1 throws here, so the tests cannot go on with an empty set.
    return Ini.ValSets[1].value();
}

TEST(SbbsRecords, EveryRecordSynchronetWroteReadsAndWritesBackByteForByte) {
    for (const char* Board : {"board", "validate-alice", "validate-cora", "delete-ben"}) {
        const std::string All = ReadFileBytes(SbbsReference(Board) + "data/user/user.tab");
        // The exact size makes sure that the loop below visits six full records and is not passed
        // over for an empty file.
        ASSERT_EQ(All.size(), 6 * SbbsRecordSize);
        for (std::size_t At = 0; At < All.size(); At += SbbsRecordSize) {
            SbbsRecord R;
            ASSERT_TRUE(SbbsDecode(All.substr(At, SbbsRecordSize), R)) << Board << " " << At;
            EXPECT_EQ(SbbsEncode(R).value(), All.substr(At, SbbsRecordSize)) << Board << " " << At;
        }
        EXPECT_TRUE(SbbsUserBaseFaults(SbbsReference(Board)).empty()) << Board;
    }
}

// The door's changes against what Synchronet's user editor and del_user
// wrote on the same users at the same time.
TEST(SbbsRecords, QuickValidationAndDeletionAsSynchronetMakesThem) {
    struct Case {
        const char* What;
        SbbsChange Change;
        std::size_t User;
        const char* After;
    };
    const Case Cases[] = {
        {"set 1 on a plain applicant",
         {SbbsChange::Validate, SetOne(), SbbsReferenceNow},
         2,
         "validate-alice"},
        {"set 1 on a running expiry",
         {SbbsChange::Validate, SetOne(), SbbsReferenceNow},
         4,
         "validate-cora"},
        {"del_user", {SbbsChange::Remove, {}, SbbsReferenceNow}, 3, "delete-ben"},
    };
    for (const Case& K : Cases) {
        SCOPED_TRACE(K.What);
        SbbsRecord R;
        ASSERT_TRUE(SbbsDecode(RecordOf("board", K.User), R));
        SbbsApply(K.Change, R);
        EXPECT_EQ(SbbsEncode(R).value(), RecordOf(K.After, K.User));
        // Made again on its own result: a deletion changes nothing more.
        if (K.Change.What == SbbsChange::Remove) {
            // Only a deletion is repeated, because a second validation would add the credits
            // again.
            const SbbsRecord Once = R;
            SbbsApply(K.Change, R);
            EXPECT_EQ(R.Fields, Once.Fields);
        }
        // The change must also survive its journal text with every member intact.
        SbbsChange Back;
        ASSERT_TRUE(SbbsChangeFrom(SbbsChangeText(K.Change), Back));
        EXPECT_EQ(Back, K.Change);
    }
    // The deleted user's slot, as del_user leaves it.
    const std::string Names = ReadFileBytes(SbbsReference("delete-ben") + "data/user/name.dat");
    // Offset 2 * 27 is the third slot, that of user 3; the slot before it must be untouched.
    EXPECT_EQ(Names.substr(2 * SbbsSlotSize, SbbsSlotSize), SbbsSlotBytes(""));
    EXPECT_EQ(SbbsSlotAlias(Names.substr(SbbsSlotSize, SbbsSlotSize)), "Alice Gray");
    EXPECT_EQ(SbbsSlotAlias(Names.substr(2 * SbbsSlotSize, SbbsSlotSize)), "");
}

TEST(SbbsRecords, AFieldThatWouldNotFitIsRefused) {
    SbbsRecord R;
    ASSERT_TRUE(SbbsDecode(RecordOf("board", 2), R));
    // The padding gives way, byte by byte, then the record is full.
    std::size_t Used = 0;
    for (const std::string& F : R.Fields) {
        Used += F.size() + 1;
    }
    // Used counts each field with its TAB. Field 9 must be empty in this record, or its bytes
    // would be counted and then replaced. If Used were 300, the 699 letters would bring the text
    // to exactly 999 bytes with no padding left.
    R.Fields[9] = std::string(SbbsRecordText - Used, 'x');
    ASSERT_TRUE(SbbsEncode(R).has_value());
    EXPECT_EQ(SbbsEncode(R)->size(), SbbsRecordSize);
    // One byte more makes 1000 before the LF, and there is no TAB left in the tail to give up.
    R.Fields[9] += "x";
    EXPECT_FALSE(SbbsEncode(R).has_value());
    // Fields of a later version after the 68th are kept, not given up.
    ASSERT_TRUE(SbbsDecode(RecordOf("board", 2), R));
    // The decoded record already fills its 999 bytes, so these six extra bytes must push six
    // padding TABs off the end.
    R.Tail = "later\t" + R.Tail;
    const std::string Bytes = SbbsEncode(R).value();
    SbbsRecord Back;
    ASSERT_TRUE(SbbsDecode(Bytes, Back));
    EXPECT_TRUE(Back.Tail.starts_with("later\t"));
    // What is not a record.
    EXPECT_NE(SbbsRecordFault(std::string(999, '\t') + "x"), "");
    // The size is right here, 60 + 939 + 1 = 1000, so it is the count of 60 TABs that is refused.
    // The lines around it miss the LF.
    EXPECT_NE(SbbsRecordFault(std::string(60, '\t') + std::string(939, 'a') + "\n"), "");
    EXPECT_NE(SbbsRecordFault(std::string(999, '\t')), "");
    EXPECT_EQ(SbbsRecordFault(std::string(999, '\t') + "\n"), "");
}

TEST(SbbsRecords, FlagsDatesNumbersAndNames) {
    // 0x2000 is bit 13, the letter N, with 13 columns before it and 12 after.
    EXPECT_EQ(SbbsFlagsText(0x2000), std::string(13, ' ') + "N" + std::string(12, ' '));
    EXPECT_EQ(SbbsFlagsText(0), std::string(26, ' '));
    EXPECT_EQ(SbbsFlagsText(0x3FFFFFF), "ABCDEFGHIJKLMNOPQRSTUVWXYZ");
    EXPECT_EQ(SbbsFlagsValue("AB"), 3u);
    // Letters out of their columns and in either case still count: z is bit 25, A bit 0 and n bit
    // 13.
    EXPECT_EQ(SbbsFlagsValue("  zA  n"), (1u << 25) | 1u | (1u << 13));
    EXPECT_EQ(SbbsDateText(SbbsReferenceNow), "20261231T195305Z");
    EXPECT_EQ(SbbsDateValue("20261231T195305Z"), SbbsReferenceNow);
    EXPECT_EQ(SbbsDateText(0), "");
    // Three of these fail on their length; the one with an X has the right shape and fails on its
    // digits.
    for (const char* Bad : {"", "20261231195305Z", "2026123XT195305Z", "20261231T195305"}) {
        EXPECT_EQ(SbbsDateValue(Bad), 0) << Bad;
    }
    EXPECT_EQ(SbbsHexValue("20044"), 0x20044u);
    EXPECT_EQ(SbbsHexText(0x20005), "20005");
    EXPECT_EQ(SbbsDecimalValue("1048576"), 1048576u);
    struct Names {
        const char *A, *B;
        bool Match;
    };
    const Names Cases[] = {
        {"Alice Gray", "alice gray", true},
        {"Alice Gray", "ALICE-GRAY!", true},
        {"Alice Gray", "AliceGray", true},
        {"Alice Gray", "alice gray@bbs", true},
        {"Alice Gray", "Alice Grey", false},
        {"Alice Gray", "Alice", false},
        {"", "", false},
        {"!!", "??", false},
    };
    for (const Names& K : Cases) {
        EXPECT_EQ(SbbsNamesMatch(K.A, K.B), K.Match) << K.A << " / " << K.B;
    }
    // Ten letters, 15 ETX and the CR LF make the 27 bytes.
    EXPECT_EQ(SbbsSlotBytes("Alice Gray"), "Alice Gray" + std::string(15, '\x03') + "\r\n");
}

TEST(SbbsRecords, TheNodeOfAnOnlineUser) {
    const std::string Before =
        ReadFileBytes(SbbsReference("online-alice-before") + "ctrl/node.dab");
    const std::string After = ReadFileBytes(SbbsReference("online-alice") + "ctrl/node.dab");
    ASSERT_EQ(Before.size(), 4 * SbbsNodeSize);
    // The result counts from 0, so 1 is the second node, whose record starts at byte 15.
    EXPECT_EQ(SbbsNodeOfUser(Before, 2), 1);
    EXPECT_EQ(SbbsNodeOfUser(Before, 3), -1);
    EXPECT_EQ(SbbsNodeOfUser(ReadFileBytes(SbbsReference("board") + "ctrl/node.dab"), 2), -1);
    SbbsNode Node = SbbsNodeDecode(reinterpret_cast<const std::uint8_t*>(Before.data()) + 15);
    EXPECT_EQ(Node.Status, SbbsNodeInUse);
    EXPECT_EQ(Node.UserOn, 2);
    Node.Misc |= SbbsNodeUserData;
    std::string Made = Before;
    SbbsNodeEncode(Node, reinterpret_cast<std::uint8_t*>(Made.data()) + 15);
    // Comparing the whole file shows that setting the one flag left the other nodes and the rest
    // of this one alone.
    EXPECT_EQ(Made, After);
    // Waiting, logging on or signing up does not count as online.
    std::string Nodes = Before;
    for (std::uint8_t Status : {0, 1, 2, 5}) {
        // Byte 15 is the second node's status. The user number stays 2 throughout, so the status
        // alone decides the result.
        Nodes[15] = static_cast<char>(Status);
        EXPECT_EQ(SbbsNodeOfUser(Nodes, 2), -1) << int{Status};
    }
    Nodes[15] = static_cast<char>(SbbsNodeQuiet);
    EXPECT_EQ(SbbsNodeOfUser(Nodes, 2), 1);
}

TEST(SbbsMainIni, WhatTheDoorReads) {
    const SbbsMainIni Ini =
        SbbsReadMainIni(ReadFileBytes(SbbsReference("board") + "ctrl/main.ini"));
    EXPECT_EQ(Ini.DataDir, "../data/");
    EXPECT_EQ(Ini.NewUserLevel, 5);
    SbbsValSet One;
    One.Level = 20;
    One.Flags = {0x3, 0x4, 0x8, 0x10};
    One.Exempt = 0x20;
    One.Rest = 0x40;
    One.Credits = 1048576;
    One.ExpireDays = 30;
    EXPECT_EQ(Ini.ValSets[1], One);
    // Bits 0 and 19, the letters A and T.
    EXPECT_EQ(Ini.ValSets[2]->Exempt, 0x80001u);
    EXPECT_FALSE(Ini.ValSets[3].has_value());
    // Mixes a comment, upper-case and lower-case names, spaces around a value and a CR before the
    // LF. The number forms are K for 1024 (2K is 2048), M for 1048576 and hex (0x1e is 30).
    const SbbsMainIni Other = SbbsReadMainIni(
        "; comment\n[DIR]\n data = /var/sbbs/data/ \r\n[valset:7]\nCredits=2K\nlevel=0x1e\n"
        "[valset:8]\ncredits=3M\n[valset:10]\nlevel=9\n");
    EXPECT_EQ(Other.DataDir, "/var/sbbs/data/");
    EXPECT_FALSE(Other.NewUserLevel.has_value());
    EXPECT_EQ(Other.ValSets[7]->Credits, 2048u);
    EXPECT_EQ(Other.ValSets[7]->Level, 30);
    EXPECT_EQ(Other.ValSets[8]->Credits, 3u << 20);
    // A relative data directory is resolved from the ctrl directory, while an absolute one
    // replaces it and gains the slash it lacks.
    EXPECT_EQ(SbbsUserDir("/sbbs/ctrl/", "../data/"), "/sbbs/data/user/");
    EXPECT_EQ(SbbsUserDir("/sbbs/ctrl/", "/srv/data"), "/srv/data/user/");
}

} // namespace
