/*
 * Runs the host user operations against files written into a temporary directory and compares them
 * before and after. The helpers at the top wrap each operation in a transaction of its own, so a
 * test sees the files as they are once it is committed. Tests of a change look both at the fields
 * meant to change and at what must stay, such as neighbouring records, unnamed bytes and the
 * index. Cases that stop the program run under EXPECT_EXIT in a child process, and the parent then
 * examines the files the child left behind.
 */
#include "store/host_users.h"

#include <gtest/gtest.h>

#include <climits>
#include <functional>

#include "nuv/decisions.h"
#include "tests/support/fixture.h"
#include "tests/support/temp_dir.h"

namespace {

// Writes the BBS; its board as the door makes it from QUORIX.CFG.
Board UseBbs(const FixtureBbs& Bbs) {
    // The files come first, as the board is made from the QUORIX.CFG among them.
    FixtureWrite(Bbs);
    return FixtureBoard(Bbs);
}

// Each operation in a transaction of its own, committed when it returns.
bool Validate(const Board& B, const NuvRecord& Applicant, char ProfileLetter = 'A') {
    return FixtureLocked(
        B, [&](BoardLock& Lock) { return ValidateHostUser(Lock, Applicant, ProfileLetter); });
}
bool Delete(const Board& B, std::string_view Name) {
    return FixtureLocked(B, [&](BoardLock& Lock) { return DeleteHostUser(Lock, Name); });
}
// With the name of an answer file this is the full deletion: the user record and his index entries
// are marked, the answer file goes and the name is added to the blacklist. The overload above
// changes the user record alone.
bool Delete(const Board& B, std::string_view Name, std::string_view InfoFileName) {
    return FixtureLocked(B,
                         [&](BoardLock& Lock) { return RemoveVotedOut(Lock, Name, InfoFileName); });
}
std::size_t Mark(const Board& B, std::uint32_t UserNumber, std::string_view Name) {
    return FixtureLocked(B,
                         [&](BoardLock& Lock) { return MarkIndexDeleted(Lock, UserNumber, Name); });
}
void ReadTable(const Board& B, HostUserTable& Table, const std::vector<std::string>& Names) {
    FixtureLocked(B, [&](BoardLock& Lock) { HostReadUserTable(Lock, Table, Names); });
}

std::string UsersBytes(const FixtureBbs& Bbs) {
    return ReadFileBytes(Bbs.HostDataDir + "USERS.DAT");
}

std::string IndexBytes(const FixtureBbs& Bbs) {
    return ReadFileBytes(Bbs.HostDataDir + "USERS.IDX");
}

NuvRecord Applicant(const std::string& Name) {
    return FixtureApplicant(Name);
}

// A validation profile that touches every field it can.
ValidationProfile BusyProfile(bool MergeOptions) {
    ValidationProfile P;
    P.NewLevel = 50;
    P.NewSecondLevel = 40;
    // Elements count from the low bit of the first byte, so 0x02 in the second byte is element 9
    // and 0x80 in the fourth is element 31.
    P.NewLetterSet = {0x00, 0x02, 0x00, 0x80};
    P.NewOptionSet = {0x01, 0x00, 0x80};
    // Negative, to show that the addend is signed: Jane's 100 becomes 70.
    P.ShortAddend = -30;
    P.LongAddend = 1000;
    P.LongSetting = 65535;
    P.MergeOptions = MergeOptions;
    P.NewText8 = "VALIDATD";
    return P;
}

// The fields that BusyProfile sets start with other values here, so one left unwritten shows up.
// The status bit 0x0100 is there to show that validation and deletion keep bits that are not
// theirs.
FixtureUser Jane() {
    return {.Name = "Jane Doe",
            .SecurityLevel = 10,
            .SecondLevel = 10,
            .StatusSet = 0x0100,
            .Text8 = "NEWBIE",
            .OptionSet = {0x10, 0x20, 0x00},
            .LetterSet = {0xFF, 0x00, 0x00, 0x00},
            .ShortTotal = 100,
            .LongTotal = -5,
            .LongValue = 7};
}

TEST(ValidateHostUser, AppliesTheProfileToTheUsersRecord) {
    struct Case {
        bool MergeOptions;
        HostOptionSet OptionsAfter;
    };
    // Both rows start from the options 10 20 00 and the profile's 01 00 80, in hexadecimal.
    // Merged, they give the union 11 20 80. Otherwise 0x10 in the first byte, element 4, is lost
    // to the profile, while 0x20 in the second, element 13, stays.
    const Case Cases[] = {
        {true, {0x11, 0x20, 0x80}}, // every bit set before stays set
        // The restrictions and special flags are the profile's; the user's
        // own settings (elements 10-19, here 13) stay.
        {false, {0x01, 0x20, 0x80}},
    };
    for (const Case& C : Cases) {
        TempDir Dir;
        FixtureBbs Bbs = FixtureDefault(Dir.Path());
        Bbs.Users.push_back(Jane());
        Bbs.Profiles = {{'A', BusyProfile(C.MergeOptions)}};
        const Board B = UseBbs(Bbs);
        // A byte the door does not name, inside Jane's record.
        std::string Before = UsersBytes(Bbs);
        // Jane is record 1, which starts at byte 1567, so this is byte 2567 of the file. It is set
        // after the fixture has written the file and must come through the rewrite of her record.
        Before[HostUserSize + 1000] = '\x5A';
        WriteFileBytes(Bbs.HostDataDir + "USERS.DAT", Before);

        EXPECT_TRUE(Validate(B, Applicant("Jane Doe")));

        std::string After = UsersBytes(Bbs);
        // An ASSERT, because the lines below cut and index the text by fixed offsets.
        ASSERT_EQ(After.size(), Before.size());
        EXPECT_EQ(After.substr(0, HostUserSize), Before.substr(0, HostUserSize)); // the sysop
        EXPECT_EQ(After[HostUserSize + 1000], '\x5A');
        HostUserRecord U = FixtureReadUsers(Bbs)[1];
        EXPECT_EQ(U.Name, "Jane Doe");
        EXPECT_EQ(U.SecurityLevel, 50);
        EXPECT_EQ(U.SecondLevel, 40);
        // The addends go on top of the old totals: 100 - 30 here and -5 + 1000 below.
        EXPECT_EQ(U.ShortTotal, 70);
        EXPECT_EQ(U.LongTotal, 995);
        // 65535 days from now (taken as unsigned, not -1) lie past what the
        // expiry date holds.
        EXPECT_EQ(U.LongValue, 2147483647);
        EXPECT_EQ(U.Text8, "VALIDATD");
        EXPECT_EQ(U.LetterSet, (HostLetterSet{0x00, 0x02, 0x00, 0x80}));
        EXPECT_EQ(U.OptionSet, C.OptionsAfter) << C.MergeOptions;
        // No part of the profile touches the status set.
        EXPECT_EQ(U.StatusSet, 0x0100);
    }
}

TEST(ValidateHostUser, Text8IsWrittenWhenItsFirstCharactersAlreadyMatch) {
    // A damaged field: length byte 20, the profile's eight characters after
    // it. It reads as "VALIDATD" and must still be written as a field of 8.
    TempDir Dir;
    FixtureBbs Bbs = FixtureDefault(Dir.Path());
    Bbs.Users.push_back(Jane());
    Bbs.Profiles = {{'A', BusyProfile(true)}};
    const Board B = UseBbs(Bbs);
    std::string Before = UsersBytes(Bbs);
    // Text8's length byte stands at offset 352 of a record, with its characters right after it.
    const std::size_t Text8At = HostUserSize + 352;
    Before[Text8At] = 20;
    Before.replace(Text8At + 1, 8, "VALIDATD");
    WriteFileBytes(Bbs.HostDataDir + "USERS.DAT", Before);

    EXPECT_TRUE(Validate(B, Applicant("Jane Doe")));

    std::string After = UsersBytes(Bbs);
    // The characters matched before the call as well, so only the length byte, 20 turned into 8,
    // shows that the field was written.
    EXPECT_EQ(After[Text8At], 8);
    EXPECT_EQ(After.substr(Text8At + 1, 8), "VALIDATD");
}

TEST(ValidateHostUser, TotalsOverflowingStopWithTheRecordUnchanged) {
    struct Case {
        std::int16_t ShortTotal, ShortAddend;
        std::int32_t LongTotal, LongAddend;
        int Code; // 0: validated
    };
    // Each overflow has a neighbour that just reaches the limit: 32767 + 1 stops with 215, while
    // 32766 + 1 gives 32767 and passes. Both totals are tried in both directions.
    const Case Cases[] = {
        {32767, 1, 0, 0, 215},
        {-32768, -1, 0, 0, 215},
        // The short total is already changed in memory when the long one
        // overflows; the file must not see it.
        {0, 5, INT32_MAX, 1, 215},
        {0, 5, INT32_MIN, -1, 215},
        {32766, 1, INT32_MAX - 1, 1, 0},
        {-32767, -1, INT32_MIN + 1, -1, 0},
    };
    for (const Case& C : Cases) {
        TempDir Dir;
        FixtureBbs Bbs = FixtureDefault(Dir.Path());
        FixtureUser U = Jane();
        U.ShortTotal = C.ShortTotal;
        U.LongTotal = C.LongTotal;
        Bbs.Users.push_back(U);
        ValidationProfile P = BusyProfile(true);
        P.ShortAddend = C.ShortAddend;
        P.LongAddend = C.LongAddend;
        Bbs.Profiles = {{'A', P}};
        const Board B = UseBbs(Bbs);
        std::string Before = UsersBytes(Bbs);
        if (C.Code != 0) {
            EXPECT_EXIT(Validate(B, Applicant("Jane Doe")), testing::ExitedWithCode(C.Code), "")
                << C.ShortTotal << " " << C.LongTotal;
            // The whole file is compared, so a record written before the overflow was noticed
            // would show here.
            EXPECT_EQ(UsersBytes(Bbs), Before);
        } else {
            EXPECT_TRUE(Validate(B, Applicant("Jane Doe")));
            HostUserRecord After = FixtureReadUsers(Bbs)[1];
            EXPECT_EQ(After.ShortTotal, C.ShortTotal + C.ShortAddend);
            // Summed in 64 bits, so that working out the expected value cannot overflow in the
            // test itself.
            EXPECT_EQ(After.LongTotal, static_cast<std::int64_t>(C.LongTotal) + C.LongAddend);
        }
    }
}

TEST(ValidateHostUser, ProfileLetterOutsideAToZStopsBeforeAnyWrite) {
    // The characters next to the range, @ before A and [ after Z, then lower-case letters and a
    // control character.
    for (char Letter : {'a', 'z', '@', '[', '\x1a'}) {
        TempDir Dir;
        FixtureBbs Bbs = FixtureDefault(Dir.Path());
        Bbs.Users.push_back(Jane());
        const Board B = UseBbs(Bbs);
        std::string Before = UsersBytes(Bbs);
        // Jane exists, so the lookup succeeds and the run gets as far as the check of the letter,
        // which ends it with 201.
        EXPECT_EXIT(Validate(B, Applicant("Jane Doe"), Letter), testing::ExitedWithCode(201), "")
            << static_cast<int>(Letter);
        EXPECT_EQ(UsersBytes(Bbs), Before);
    }
}

TEST(DeleteHostUser, FullFormDeletesTheFirstUserOfTheNameAndMarksHisIndexEntries) {
    TempDir Dir;
    FixtureBbs Bbs = FixtureDefault(Dir.Path());
    FixtureUser Bob{.Name = "Bob", .SecurityLevel = 30};
    // Jane stands twice, at records 1 and 3 with Bob between, so that the first match can be told
    // from a later one.
    Bbs.Users = {Bbs.Users[0], Jane(), Bob, Jane()};
    Bbs.DataFiles["Jane_Doe.USR"] = "answers\r\n";
    const Board B = UseBbs(Bbs);
    std::string UsersBefore = UsersBytes(Bbs);
    std::string IndexBefore = IndexBytes(Bbs);

    EXPECT_TRUE(Delete(B, "Jane Doe", "Jane_Doe.USR"));

    std::vector<HostUserRecord> Users = FixtureReadUsers(Bbs);
    EXPECT_EQ(Users[1].SecurityLevel, 1);
    EXPECT_EQ(Users[1].StatusSet, 0x0102); // the deleted bit added, the others kept
    std::string UsersAfter = UsersBytes(Bbs);
    // From record 2 to the end, Bob and the second Jane, nothing may differ.
    EXPECT_EQ(UsersAfter.substr(2 * HostUserSize), UsersBefore.substr(2 * HostUserSize));
    EXPECT_FALSE(PathExists(Bbs.DataDir + "Jane_Doe.USR"));
    EXPECT_EQ(ReadFileBytes(Bbs.DataDir + "BLAKLIST.TXT"), "Jane Doe\r\n");
    // The entries of record 1, her handle and her real name (2 and 3); the
    // later record of the same name (entries 6 and 7) is another user's.
    std::string Expected = IndexBefore;
    // Offset 44, the last byte of a 45-byte entry, is its Deleted byte, so the bytes that change
    // are 134 and 179 of the file.
    Expected[2 * HostIndexSize + 44] = Expected[3 * HostIndexSize + 44] = '\x01';
    std::string IndexAfter = IndexBytes(Bbs);
    EXPECT_EQ(IndexAfter, Expected);

    // Deleting a deleted user again keeps him deleted and lists him once more.
    EXPECT_TRUE(Delete(B, "Jane Doe", "Jane_Doe.USR"));
    Users = FixtureReadUsers(Bbs);
    EXPECT_EQ(Users[1].SecurityLevel, 1);
    EXPECT_EQ(Users[1].StatusSet, 0x0102);
    EXPECT_EQ(ReadFileBytes(Bbs.DataDir + "BLAKLIST.TXT"), "Jane Doe\r\nJane Doe\r\n");
    // Both entries were marked the first time, so the second deletion writes nothing to the index.
    EXPECT_EQ(IndexBytes(Bbs), IndexAfter);
    // Her two entries are counted the second time as well, so the message about a user without
    // entries is not logged.
    EXPECT_TRUE(FixtureLogMessages(Bbs).empty());
}

TEST(MarkIndexDeleted, MarksTheUsersTwoEntriesWhereverTheyStandAndNoOther) {
    // USERS.DAT: 0 the sysop, 1 Jane Doe, 2 Bob. The host adds a user's
    // handle and real name when he signs up and appends a name again when
    // he changes it, so a user's entries need not stand together.
    const auto H = HostIndexName::Handle;
    const auto R = HostIndexName::RealName;
    const std::string None = "Jane Doe has no entry in USERS.IDX, none marked";
    struct Case {
        const char* What;
        std::vector<FixtureIndexName> Order; // empty: each user as he signed up
        std::string JaneReal, BobReal;
        std::vector<std::size_t> Marked; // Jane's entries
        bool EmptyIndex = false;
    };
    // Marked holds entry positions. In the row of five the order is sysop, Jane, Bob, Jane, Bob,
    // so hers are 1 and 3. The row where Bob's real name is "Jane Doe" shows that the record
    // number decides whose an entry is, not the text of the name.
    const Case Cases[] = {
        {"signed up one after another", {}, "Mary Major", "Alan Able", {2, 3}},
        {"apart, at odd positions, Bob between, five entries",
         {{0, H}, {1, H}, {2, H}, {1, R}, {2, R}},
         "Mary Major",
         "Alan Able",
         {1, 3}},
        {"her real name first, her handle last",
         {{1, R}, {0, H}, {0, R}, {2, H}, {2, R}, {1, H}},
         "Mary Major",
         "Alan Able",
         {0, 5}},
        {"Bob's real name is her name", {}, "Mary Major", "Jane Doe", {2, 3}},
        {"her real name the same as her handle", {}, "", "Alan Able", {2, 3}},
        {"only her handle", {{0, H}, {0, R}, {1, H}, {2, H}, {2, R}}, "", "", {2}},
        {"no entry of hers", {{0, H}, {0, R}, {2, H}, {2, R}}, "Mary Major", "", {}},
        {"an empty index", {}, "", "", {}, true},
    };
    for (const Case& C : Cases) {
        SCOPED_TRACE(C.What);
        TempDir Dir;
        FixtureBbs Bbs = FixtureDefault(Dir.Path());
        FixtureUser J = Jane();
        J.RealName = C.JaneReal;
        Bbs.Users.push_back(J);
        Bbs.Users.push_back({.Name = "Bob", .RealName = C.BobReal, .SecurityLevel = 30});
        Bbs.IndexNames = C.Order;
        Bbs.DataFiles["Jane_Doe.USR"] = "answers\r\n";
        const Board B = UseBbs(Bbs);
        // The file is emptied after the fixture has written it, because an empty Order stands for
        // the usual sign-up entries and not for none.
        if (C.EmptyIndex) {
            WriteFileBytes(Bbs.HostDataDir + "USERS.IDX", "");
        }
        std::string Before = IndexBytes(Bbs);

        EXPECT_TRUE(Delete(B, "Jane Doe", "Jane_Doe.USR"));

        // Her Deleted bytes and nothing else: names, numbers, links and
        // RealName stay as the host wrote them.
        std::string Expected = Before;
        for (std::size_t Entry : C.Marked) {
            Expected[Entry * HostIndexSize + 44] = '\x01';
        }
        EXPECT_EQ(IndexBytes(Bbs), Expected);
        // Read before the Mark call further down, which would log the message a second time for a
        // user without entries.
        EXPECT_EQ(FixtureLogMessages(Bbs),
                  C.Marked.empty() ? std::vector<std::string>{None} : std::vector<std::string>{});
        // The user record is changed and the name blacklisted even when the index holds nothing of
        // hers.
        EXPECT_EQ(FixtureReadUsers(Bbs)[1].SecurityLevel, 1);
        EXPECT_EQ(ReadFileBytes(Bbs.DataDir + "BLAKLIST.TXT"), "Jane Doe\r\n");
        // Marked already, they are hers still and are not written again.
        EXPECT_EQ(Mark(B, 1, "Jane Doe"), C.Marked.size());
        EXPECT_EQ(IndexBytes(Bbs), Expected);
    }
}

TEST(DeleteHostUser, ShortFormTouchesOnlyTheUserRecord) {
    TempDir Dir;
    FixtureBbs Bbs = FixtureDefault(Dir.Path());
    Bbs.Users.push_back(Jane());
    Bbs.DataFiles["Jane_Doe.USR"] = "answers\r\n";
    const Board B = UseBbs(Bbs);
    std::string IndexBefore = IndexBytes(Bbs);

    // No answer file is named, so this is the short form. The answer file and the index are there
    // beforehand, so the checks at the end can show that they, and the blacklist, are left alone.
    EXPECT_TRUE(Delete(B, "Jane Doe"));

    HostUserRecord U = FixtureReadUsers(Bbs)[1];
    EXPECT_EQ(U.SecurityLevel, 1);
    EXPECT_EQ(U.StatusSet, 0x0102);
    EXPECT_TRUE(PathExists(Bbs.DataDir + "Jane_Doe.USR"));
    EXPECT_FALSE(PathExists(Bbs.DataDir + "BLAKLIST.TXT"));
    EXPECT_EQ(IndexBytes(Bbs), IndexBefore);
}

TEST(HostUserOperations, NamesMatchExactlySoAMissingUserChangesNothing) {
    // The only user differs from the applicant in letter case alone.
    TempDir Dir;
    FixtureBbs Bbs = FixtureDefault(Dir.Path());
    FixtureUser U = Jane();
    U.Name = "jane doe";
    Bbs.Users.push_back(U);
    Bbs.DataFiles["Jane_Doe.USR"] = "answers\r\n";
    const Board B = UseBbs(Bbs);
    // Both files are kept whole, as a failed lookup must not change a single byte of either.
    std::string UsersBefore = UsersBytes(Bbs);
    std::string IndexBefore = IndexBytes(Bbs);

    EXPECT_FALSE(Validate(B, Applicant("Jane Doe")));
    EXPECT_FALSE(Delete(B, "Jane Doe"));
    // The full form must stop at the failed lookup too: the answer file stays, and nobody is put
    // on the blacklist.
    EXPECT_FALSE(Delete(B, "JANE DOE", "Jane_Doe.USR"));

    EXPECT_EQ(UsersBytes(Bbs), UsersBefore);
    EXPECT_EQ(IndexBytes(Bbs), IndexBefore);
    EXPECT_TRUE(PathExists(Bbs.DataDir + "Jane_Doe.USR"));
    EXPECT_FALSE(PathExists(Bbs.DataDir + "BLAKLIST.TXT"));
}

TEST(HostUserLookup, FileScanAndTableFindTheFirstRecordOfAName) {
    TempDir Dir;
    FixtureBbs Bbs = FixtureDefault(Dir.Path());
    FixtureUser Second = Jane();
    Second.SecurityLevel = 99;
    // Record 1 is a shorter name with the same start, record 2 the name with a space added, and
    // records 3 and 4 the exact name with different levels. A wrong match therefore shows in the
    // number or in the level.
    Bbs.Users = {Bbs.Users[0], {.Name = "Jane"}, {.Name = "Jane Doe "}, Jane(), Second};
    const Board B = UseBbs(Bbs);
    struct Case {
        const char* Name;
        bool Found;
        std::uint32_t Number;
    };
    const Case Cases[] = {
        {"Jane Doe", true, 3},  {"Jane", true, 1},     {"Jane Doe ", true, 2},
        {"jane doe", false, 0}, {"Jane Do", false, 0}, {"", false, 0},
    };
    // A name asked for twice is one entry.
    std::vector<std::string> Asked = {"Jane Doe"};
    for (const Case& C : Cases) {
        Asked.push_back(C.Name);
    }
    HostUserTable Table;
    ReadTable(B, Table, Asked);
    // Seven names were asked for and one of them is a repeat, so six entries remain.
    EXPECT_EQ(Table.NameEnds.size(), std::size(Cases));
    // A name that was not entered leads to a free slot, which reads as not found.
    EXPECT_FALSE(HostFindUserIn(Table, "Jane Doe  ").Found); // not asked for
    BoardLock Lock(B);
    BoardFile Users = HostOpenUsers(Lock, FileMode::ReadOnly);
    // The scan and the table must agree on each name, both on whether it is found and on which
    // record it is.
    for (const Case& C : Cases) {
        const HostUserMatch M = HostFindUser(Users, C.Name);
        const HostUserSeen Seen = HostFindUserIn(Table, C.Name);
        EXPECT_EQ(M.Found, C.Found) << C.Name;
        EXPECT_EQ(Seen.Found, C.Found) << C.Name;
        if (C.Found) {
            EXPECT_EQ(M.Number, C.Number) << C.Name;
            EXPECT_EQ(Seen.Number, C.Number) << C.Name;
            EXPECT_EQ(M.Record.Name, C.Name);
            // Compared with the fixture's own user at that number, so the record itself is checked
            // and not just its position.
            EXPECT_EQ(M.Record.SecurityLevel, Bbs.Users[C.Number].SecurityLevel);
            EXPECT_EQ(Seen.SecurityLevel, M.Record.SecurityLevel);
            EXPECT_EQ(Seen.StatusSet, M.Record.StatusSet);
        }
    }
    BoardClose(Users);
}

TEST(HostUserLookup, TableAgreesWithTheScanOverManyNames) {
    // 1000 users holding 700 names, so later records repeat earlier names.
    TempDir Dir;
    FixtureBbs Bbs = FixtureDefault(Dir.Path());
    Bbs.Users.clear();
    // Records 700 to 999 repeat the names User 0 to User 299 with other levels: record 0 has level
    // 0 and record 700 has 200. A table that kept the later record would be noticed.
    for (int I = 0; I < 1000; ++I) {
        Bbs.Users.push_back({.Name = "User " + std::to_string(I % 700),
                             .SecurityLevel = static_cast<std::uint8_t>(I % 250),
                             .NoIndex = true});
    }
    const Board B = UseBbs(Bbs);
    std::vector<std::string> Asked;
    // Asked for in falling order, the opposite of the file. User 700 to User 799 are in no record,
    // so some names stay missing and the read goes on to the end of the file.
    for (int N = 799; N >= 0; --N) {
        Asked.push_back("User " + std::to_string(N));
    }
    HostUserTable Table;
    // At 64 records a read, the 1000 records take 16 reads, the last of them 40 records long, so
    // the borders between chunks are crossed as well. The 800 names need 3200 slots, which
    // doubling from 16 brings to 4096.
    ReadTable(B, Table, Asked);
    for (int N = 0; N < 800; ++N) {
        std::string Name = "User " + std::to_string(N);
        HostUserSeen M = HostFindUserIn(Table, Name);
        ASSERT_EQ(M.Found, N < 700) << Name;
        if (M.Found) {
            // Records 0 to 699 carry the names in order, so a name's number is also the number of
            // its first record.
            EXPECT_EQ(M.Number, static_cast<std::uint32_t>(N)) << Name;
            EXPECT_EQ(M.SecurityLevel, N % 250) << Name;
        }
    }
}

TEST(HostUserOperations, HostFilesOfAnotherLayoutStopBeforeAnythingIsWritten) {
    using Change = std::function<void(std::string&)>;
    auto Size = [](std::size_t N) -> Change {
        // Cuts the file when N is below its size and pads it with 0x33 bytes when N is above.
        return [N](std::string& Bytes) { Bytes.resize(N, '\x33'); };
    };
    auto Poke = [](std::size_t At, char Value) -> Change {
        // With at(), an offset outside the file throws instead of writing past the end of the
        // string.
        return [At, Value](std::string& Bytes) { Bytes.at(At) = Value; };
    };
    struct Case {
        const char* What;
        const char* File; // in HostDataDir, or RENEGADE.DAT in SystemDir
        Change Damage;
        std::function<void(const Board&)> Run;
    };
    // The result is dropped here and in the next two, as each call is expected to end the program.
    auto Validating = [](const Board& B) { Validate(B, Applicant("Jane Doe")); };
    auto FullDelete = [](const Board& B) { Delete(B, "Jane Doe", "Jane_Doe.USR"); };
    auto Marking = [](const Board& B) { Mark(B, 1, "Jane Doe"); };
    // USERS.DAT holds the sysop and Jane: 2 x 1567 bytes. Three 562-byte
    // records are what a later host version writes. USERS.IDX holds their
    // handles and real names: 4 x 45 bytes, Jane's in entries 2 and 3.
    const Case Cases[] = {
        {"validate, USERS.DAT one byte long", "USERS.DAT", Size(2 * HostUserSize + 1), Validating},
        {"validate, USERS.DAT of 562-byte records", "USERS.DAT",
         [](std::string& Bytes) { Bytes.assign(3 * 562, '\x33'); }, Validating},
        {"delete, USERS.DAT with no whole record", "USERS.DAT", Size(HostUserSize - 1),
         [](const Board& B) { Delete(B, "Jane Doe"); }},
        {"delete, a Text8 length of 9 before part of a record", "USERS.DAT",
         [](std::string& Bytes) {
             // The bytes are examined only when the size leaves a remainder, so the length is
             // damaged first and the file then cut one byte short. Record 0 stays whole, and its
             // Text8 length of 9 is more than the field's eight characters.
             Bytes.at(352) = 9;
             Bytes.resize(2 * HostUserSize - 1);
         },
         [](const Board& B) { Delete(B, "Jane Doe"); }},
        {"full delete, USERS.IDX one byte long", "USERS.IDX", Size(4 * HostIndexSize + 1),
         FullDelete},
        {"mark, USERS.IDX one byte short", "USERS.IDX", Size(4 * HostIndexSize - 1), Marking},
        {"full delete, a name of 37 in Jane's entry", "USERS.IDX", Poke(3 * HostIndexSize, 37),
         FullDelete},
        {"mark, a name length of 255 in another's entry", "USERS.IDX", Poke(0, '\xff'), Marking},
        {"full delete, a RealName byte of 2", "USERS.IDX", Poke(HostIndexSize + 43, 2), FullDelete},
        {"mark, a Deleted byte of 2 in Jane's entry", "USERS.IDX", Poke(2 * HostIndexSize + 44, 2),
         Marking},
        {"validate, RENEGADE.DAT short", "RENEGADE.DAT", Size(HostSystemSize - 1), Validating},
    };
    for (const Case& C : Cases) {
        TempDir Dir;
        FixtureBbs Bbs = FixtureDefault(Dir.Path());
        Bbs.Users.push_back(Jane());
        Bbs.DataFiles["Jane_Doe.USR"] = "answers\r\n";
        const Board B = UseBbs(Bbs);
        std::string Path =
            (std::string(C.File) == "RENEGADE.DAT" ? Bbs.SystemDir : Bbs.HostDataDir) + C.File;
        std::string Bytes = ReadFileBytes(Path);
        // Done after the board is made from good files, so that the stop comes from the operation
        // under test and not from setting it up.
        C.Damage(Bytes);
        WriteFileBytes(Path, Bytes);
        // Taken after the damage: the files must stay exactly as the operation met them.
        std::string UsersBefore = UsersBytes(Bbs);
        std::string IndexBefore = IndexBytes(Bbs);

        // 100 is the code of DosReadFault, which a refused layout and a short RENEGADE.DAT share.
        EXPECT_EXIT(C.Run(B), testing::ExitedWithCode(100), "") << C.What;

        EXPECT_EQ(UsersBytes(Bbs), UsersBefore) << C.What;
        // In the full deletions the fault lies in the index, yet USERS.DAT above must be unchanged
        // too: the index is checked before the user record is written.
        EXPECT_EQ(IndexBytes(Bbs), IndexBefore) << C.What;
        EXPECT_TRUE(PathExists(Bbs.DataDir + "Jane_Doe.USR")) << C.What;
        EXPECT_FALSE(PathExists(Bbs.DataDir + "BLAKLIST.TXT")) << C.What;
        // The stop comes before the operation could write a log line, so not even the log is
        // created.
        EXPECT_FALSE(PathExists(Bbs.DataDir + "QUORIX.LOG")) << C.What;
    }
}

// The host appends a record in one write while the door reads: the part of
// it there so far is not read, and nothing of it is written.
TEST(HostUserOperations, PartOfARecordTheHostIsAppendingIsLeftAlone) {
    TempDir Dir;
    FixtureBbs Bbs = FixtureDefault(Dir.Path());
    Bbs.Users.push_back(Jane());
    Bbs.Users.push_back({.Name = "Late Comer"});
    Bbs.Profiles = {{'A', BusyProfile(true)}};
    const Board B = UseBbs(Bbs);
    std::string Bytes = UsersBytes(Bbs);
    // Keeps two whole records and 700 of the third's 1567 bytes.
    Bytes.resize(2 * HostUserSize + 700);
    WriteFileBytes(Bbs.HostDataDir + "USERS.DAT", Bytes);

    EXPECT_TRUE(Validate(B, Applicant("Jane Doe")));
    // The name stands at the start of a record and so lies within the 700 bytes; he would be found
    // if the part were counted as a record.
    EXPECT_FALSE(Validate(B, Applicant("Late Comer")));
    std::string After = UsersBytes(Bbs);
    // The file must be neither cut back to whole records nor filled up to a third one, as the host
    // is still to write the rest.
    ASSERT_EQ(After.size(), Bytes.size());
    EXPECT_EQ(After.substr(2 * HostUserSize), Bytes.substr(2 * HostUserSize));
    // Jane's record, which is whole, is validated as usual and gets the profile's level of 50.
    EXPECT_EQ(FixtureReadUsers(Bbs).at(1).SecurityLevel, 50);
}

} // namespace
