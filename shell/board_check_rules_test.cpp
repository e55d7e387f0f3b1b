/*
 * Pins down the verdicts and wording of the board check by feeding readings made up in memory to
 * the judging functions and comparing the findings they return. The tests create no files:
 * contents are strings or plain counts, and a path such as /b/S/X is just text to be repeated in a
 * finding. The usual shape is a table of cases run through one judge, with ExpectFinding comparing
 * the verdict and a telling part of the text. The tests share no state, so their order does not
 * matter. Changing a message means changing the parts of it quoted here.
 */
#include "shell/board_check_rules.h"

#include <gtest/gtest.h>

#include "platform/os/text_file.h"

namespace {

// Short names keep the tables readable: a row can write {Ok, "12 lines"} for a whole expectation.
constexpr CheckVerdict Ok = CheckVerdict::Ok;
constexpr CheckVerdict Warn = CheckVerdict::Warn;
constexpr CheckVerdict Fail = CheckVerdict::Fail;

// A finding's verdict and a part of its text that names what it is about.
struct Expect {
    CheckVerdict Verdict;
    // Matched as a substring, so wording around it may change freely; an empty string here would
    // match any text.
    std::string Says;
};

// Both checks are EXPECTs, so a wrong verdict does not hide a wrong text and the caller's table
// runs on. Each failure prints Case and the full text, since the line it reports is in this helper
// and not in the table.
void ExpectFinding(const CheckFinding& F, const Expect& E, const std::string& Case) {
    EXPECT_EQ(F.Verdict, E.Verdict) << Case << ": " << F.Text;
    EXPECT_NE(F.Text.find(E.Says), std::string::npos) << Case << ": " << F.Text;
}

// Every line gets End, the last one included: Lines(2, "\n") is "line1\nline2\n". A case that
// needs an unfinished last line adds the text itself, as Lines(11, "\n") + "Y" does to reach 12.
std::string Lines(int Count, const std::string& End) {
    std::string Text;
    for (int I = 1; I <= Count; ++I) {
        Text += "line" + std::to_string(I) + End;
    }
    return Text;
}

TEST(BoardCheckRules, ConfigShapeCountsLinesAsTheDoorReadsThem) {
    struct Case {
        std::string What, Bytes;
        // In the order returned: the line count comes first, then the warnings.
        std::vector<Expect> Found;
    };
    // The rows sit on both sides of the limits: 255 characters pass and 256 warn, 12 lines pass
    // and 5 warn. The row with a Ctrl-Z has 4 lines before it and 8 after, and expects a count of
    // 4, so nothing behind that character may be counted.
    const Case Cases[] = {
        {"DOS", Lines(12, "\r\n"), {{Ok, "12 lines, CR LF line ends"}}},
        {"Linux", Lines(12, "\n"), {{Ok, "12 lines, LF line ends"}}},
        {"the last line without its end", Lines(11, "\n") + "Y", {{Ok, "12 lines, LF line ends"}}},
        {"mixed, each one line end",
         Lines(6, "\r\n") + Lines(6, "\n"),
         {{Ok, "12 lines, CR LF and LF line ends"}}},
        {"longer than the door reads",
         Lines(14, "\r"),
         {{Ok, "14 lines, CR line ends (the door reads the first 12)"}}},
        // LF CR is two line ends: an empty line 2 that moves every line down.
        {"LF CR",
         Lines(12, "\n\r"),
         {{Warn, "line 2 is empty and every line after it moves down one"}}},
        // CR LF CR LF is an empty line the sysop wrote, not a fault.
        {"an empty line", "a\r\n\r\n" + Lines(10, "\r\n"), {{Ok, "12 lines"}}},
        {"short", Lines(5, "\r\n"), {{Ok, "5 lines"}, {Warn, "ends after line 5"}}},
        {"empty", "", {{Ok, "0 lines, no line ends"}, {Warn, "empty"}}},
        // A Ctrl-Z ends the file for the door.
        {"Ctrl-Z",
         Lines(4, "\r\n") + "\x1a" + Lines(8, "\r\n"),
         {{Ok, "4 lines"}, {Warn, "ends after line 4"}}},
        {"a long line",
         "x\r\n" + std::string(256, 'd') + "\r\n" + Lines(10, "\r\n"),
         {{Ok, "12 lines"}, {Warn, "longer than 255 characters"}}},
        // Only the first 12 lines are read.
        {"a long line 13", Lines(12, "\r\n") + std::string(300, 'd'), {{Ok, "13 lines"}}},
        {"255 characters are whole",
         std::string(255, 'd') + "\r\n" + Lines(11, "\r\n"),
         {{Ok, "12 lines"}}},
    };
    for (const Case& C : Cases) {
        std::vector<CheckFinding> Found = ConfigShapeFindings(C.Bytes);
        // ASSERT and not EXPECT, because the loop below indexes C.Found by the size of Found and
        // would run past its end if more findings came back than expected.
        ASSERT_EQ(Found.size(), C.Found.size()) << C.What << ": " << CheckReport(Found);
        for (std::size_t I = 0; I < Found.size(); ++I) {
            ExpectFinding(Found[I], C.Found[I], C.What);
        }
    }
    // The input has two lines, so it is also too short. Index 1 therefore fixes the order as well:
    // the long-line warning follows the count directly, ahead of any warning about the file's
    // length.
    EXPECT_EQ(ConfigShapeFindings("x\r\n" + std::string(256, 'd') + "\r\n")[1].Item,
              "QUORIX.CFG line 2");
}

// Each reading is judged twice, once as the YES threshold and once as the new-user level, because
// the same number can be fine for one and wrong for the other: 51 warns as a threshold but is an
// ordinary level, and 256 fails as a threshold but only warns as a level.
TEST(BoardCheckRules, ThresholdsAndTheNewUserLevel) {
    // Paired below with a Value of 0, which alone would give the warning about a first vote or a
    // plain level 0. Expecting FAIL shows that a reader's stop must be looked at before the value.
    const CheckStop NotANumber{106, "read a number from /b/QUORIX.CFG, line 7: invalid number"};
    struct Case {
        ConfigNumberReading Read;
        Expect Yes, Level;
    };
    const Case Cases[] = {
        {{true, 3, {}}, {Ok, "YES threshold 3"}, {Ok, "new-user level 3"}},
        {{true, 50, {}}, {Ok, "YES threshold 50"}, {Ok, "new-user level 50"}},
        {{true, 51, {}}, {Warn, "no applicant gets more than 50 votes"}, {Ok, "level 51"}},
        {{true, 0, {}}, {Warn, "first vote, whatever it is, validates him"}, {Ok, "level 0"}},
        {{true, 256, {}},
         {Fail, "256 is not 0 to 255 (every mode stops at start-up with error 201)"},
         {Warn, "above every security level"}},
        {{true, -1, {}}, {Fail, "-1 is not 0 to 255"}, {Warn, "below every security level"}},
        {{false, 0, {}},
         {Warn, "the file ends before this line, so it is 0"},
         {Warn, "so it is 0"}},
        {{true, 0, NotANumber},
         {Fail, "line 7: invalid number (the door stops with error 106)"},
         {Fail, "invalid number (the door stops with error 106)"}},
    };
    for (const Case& C : Cases) {
        // Labels a failure by its value; the rows for 0, for a missing line and for the stop all
        // read "0", so the printed text has to tell them apart.
        const std::string What = std::to_string(C.Read.Value);
        CheckFinding Yes = ThresholdFinding(7, "YES", C.Read);
        EXPECT_EQ(Yes.Item, "QUORIX.CFG line 7");
        ExpectFinding(Yes, C.Yes, What);
        ExpectFinding(NewUserLevelFinding(C.Read), C.Level, What);
    }
    ExpectFinding(ThresholdFinding(8, "NO", {true, 0, {}}),
                  {Warn, "first vote, whatever it is, votes him out"}, "NO 0");
}

// One character is read under two rules. The profile letter must be a capital A to Z, while a
// switch takes Y or N in either case and treats anything else as no, with a warning. So 'y' fails
// as a letter but is a clean yes as a switch.
TEST(BoardCheckRules, TheProfileLetterAndTheSwitches) {
    struct Case {
        char First;
        Expect Letter, Switch;
    };
    // A blank is expected as "character 32", since a space between quotes would be hard to see in
    // a report. The last two rows use the characters that stand for an empty line and for a file
    // that ended early, and each needs its own wording.
    const Case Cases[] = {
        {'A', {Ok, "validation profile A"}, {Warn, "'A' is not Y, so no"}},
        {'Z', {Ok, "validation profile Z"}, {Warn, "'Z' is not Y"}},
        {'b', {Fail, "'b' is lower case"}, {Warn, "'b' is not Y"}},
        {'Y', {Ok, "profile Y"}, {Ok, "callback: yes"}},
        {'y', {Fail, "write Y"}, {Ok, "callback: yes"}},
        {'N', {Ok, "profile N"}, {Ok, "callback: no"}},
        {'n', {Fail, "lower case"}, {Ok, "callback: no"}},
        {'1',
         {Fail, "'1' is not a letter A to Z: validating an applicant stops with error 201"},
         {Warn, "'1' is not Y"}},
        {' ', {Fail, "character 32 is not a letter"}, {Warn, "character 32 is not Y"}},
        {'\r', {Fail, "the line is empty"}, {Warn, "the line is empty, so no"}},
        {TextEndOfFile,
         {Fail, "the file ends before this line"},
         {Warn, "the file ends before this line, so no"}},
    };
    for (const Case& C : Cases) {
        const std::string What(1, C.First);
        ExpectFinding(ProfileLetterFinding(C.First), C.Letter, What);
        ExpectFinding(SwitchFinding(11, "decisions wait for the applicant's callback", C.First),
                      C.Switch, What);
    }
}

TEST(BoardCheckRules, DirectoryLinesAsTheDoorTakesThem) {
    struct Case {
        bool Present;
        std::string Line, Dir, Warning;
    };
    // Both separators count, whichever comes last. "/bbs/quorix/DATA" has its last one before
    // DATA, so DATA is cut off and /bbs/quorix/ is left; without any separator nothing is left,
    // and the empty Dir means the current directory.
    const Case Cases[] = {
        {true, "/bbs/quorix/DATA/", "/bbs/quorix/DATA/", ""},
        {true, "DATA\\", "DATA\\", ""},
        {true, "C:\\RG\\DATA\\", "C:\\RG\\DATA\\", ""},
        // The last name is dropped: a directory line without its separator
        // names the directory above.
        {true, "/bbs/quorix/DATA", "/bbs/quorix/", "what follows its last / or \\ ('DATA')"},
        {true, "C:\\NUV\\NUV.EXE", "C:\\NUV\\", "('NUV.EXE') is dropped"},
        {true, "DATA", "", "'DATA' has no / or \\, so the current directory is taken"},
        {true, "", "", "the line is empty, so the current directory is taken"},
        {false, "", "", "the file ends before this line"},
    };
    for (const Case& C : Cases) {
        DirectoryLineReading Read = DirectoryLineOf(C.Present, C.Line);
        EXPECT_EQ(Read.Dir, C.Dir) << C.Line;
        // A row without a warning needs an exact comparison, because searching for an empty string
        // succeeds in any text and would let an unwanted warning through.
        if (C.Warning.empty()) {
            EXPECT_EQ(Read.Warning, "") << C.Line;
        } else {
            EXPECT_NE(Read.Warning.find(C.Warning), std::string::npos) << Read.Warning;
        }
    }
}

TEST(BoardCheckRules, DropFilesAndPrompts) {
    // Exactly one drop file gives no finding at all, so the returned optional is empty, whichever
    // of the three names it is.
    EXPECT_FALSE(DropFilesFinding({"CHAIN.TXT"}));
    EXPECT_FALSE(DropFilesFinding({"DOOR32.SYS"}));
    EXPECT_FALSE(DropFilesFinding({"DOOR.SYS"}));
    ExpectFinding(*DropFilesFinding({}), {Warn, "no CHAIN.TXT, DOOR32.SYS or DOOR.SYS yet"},
                  "none");
    // The second argument replaces the word DropDir in the message, so a sysop who used --drop is
    // told about the directory he named.
    ExpectFinding(*DropFilesFinding({}, "--drop /bbs/node1/"),
                  {Warn, "--drop /bbs/node1/ holds no CHAIN.TXT"}, "none there");
    ExpectFinding(*DropFilesFinding({"CHAIN.TXT", "DOOR32.SYS"}),
                  {Warn, "holds CHAIN.TXT and DOOR32.SYS, and the door reads CHAIN.TXT"}, "two");
    // Without CHAIN.TXT the choice falls to DOOR32.SYS ahead of DOOR.SYS. The names are passed in
    // order of preference, as the function's contract asks.
    ExpectFinding(*DropFilesFinding({"DOOR32.SYS", "DOOR.SYS"}),
                  {Warn, "and the door reads DOOR32.SYS"}, "two, no CHAIN.TXT");
    ExpectFinding(*DropFilesFinding({"CHAIN.TXT", "DOOR32.SYS", "DOOR.SYS"}),
                  {Warn, "holds CHAIN.TXT, DOOR32.SYS and DOOR.SYS"}, "all three");

    struct Case {
        int Lines;
        Expect Found;
    };
    // The door has 11 prompts, so 11 is the smallest count that passes and more lines do no harm.
    // A shorter file loses the prompts after its last line: 10 lines leave "11 to 11" empty, and 1
    // line leaves 2 to 11.
    const Case Cases[] = {
        {11, {Ok, "11 lines"}},
        {25, {Ok, "25 lines"}},
        {10, {Warn, "10 lines: prompts 11 to 11 are shown empty"}},
        {1, {Warn, "1 line: prompts 2 to 11"}},
        {0, {Warn, "empty: prompts 1 to 11"}},
    };
    for (const Case& C : Cases) {
        ExpectFinding(PromptLinesFinding(C.Lines), C.Found, std::to_string(C.Lines));
    }
}

TEST(BoardCheckRules, WhichScreensTheDoorNeeds) {
    // Looks the entry up by name, so the table below does not depend on the order of ScreenUses.
    // ADD_FAILURE records an unknown name without leaving the lambda, which still has to return
    // something; the first entry serves for that.
    auto Use = [](std::string_view Name) {
        for (const ScreenUse& S : ScreenUses()) {
            if (S.Name == Name) {
                return S;
            }
        }
        ADD_FAILURE() << Name;
        return ScreenUses()[0];
    };
    const CheckStop Denied{5, "open /b/S/NUVMENU.ANS: access denied"};
    struct Case {
        std::string Name;
        bool Present;
        std::optional<CheckStop> Stop;
        bool Refuses;
        Expect Found;
    };
    const Case Cases[] = {
        {"NUVMENU.ANS", true, {}, true, {Ok, "the vote menu (/V): /b/S/X"}},
        {"NUVMENU.ANS",
         false,
         {},
         true,
         {Fail, "/b/S/X is not there (the door stops at it with error 2); put the screen in "
                "ScreenDir, QUORIX.CFG line 2"}},
        {"NUVINTRO.ANS", false, {}, false, {Fail, "DataDir, QUORIX.CFG line 1"}},
        {"NUVFINAL.ANS", false, {}, false, {Fail, "not there"}},
        {"NUVVOTE.ANS", false, {}, false, {Fail, "not there"}},
        {"NUVcheck.ANS", false, {}, false, {Fail, "not there"}},
        {"NUVINFO1.ANS", false, {}, false, {Fail, "not there"}},
        {"NUVINFO2.ANS", false, {}, true, {Ok, "none, so NUVINFO1.ANS is the template"}},
        {"NUVLOGOF.ANS", false, {}, true, {Fail, "not there"}},
        {"NUVLOGOF.ANS", false, {}, false, {Ok, "QUORIX.CFG line 12 refuses no one"}},
        {"NUVMENU.ANS", true, Denied, false, {Fail, "access denied (the door stops with error 5)"}},
    };
    for (const Case& C : Cases) {
        CheckFinding F = ScreenFinding(Use(C.Name), C.Present, C.Stop, C.Refuses, "/b/S/X");
        EXPECT_EQ(F.Item, C.Name);
        ExpectFinding(F, C.Found, C.Name);
    }
    // The table above names eight different screens. This count fails when a screen is added to
    // the list, as a reminder to give it a row.
    EXPECT_EQ(ScreenUses().size(), 8u);
}

// The profile has to raise the applicant: 20 over a new-user level of 10 passes, while 20 over 20
// already warns because nothing would change for him.
TEST(BoardCheckRules, TheValidationProfileAgainstTheNewUserLevel) {
    ValidationProfile P;
    P.NewLevel = 20;
    ExpectFinding(ProfileFinding('A', P, 10), {Ok, "profile A gives security level 20"}, "20");
    ExpectFinding(ProfileFinding('A', P, 20), {Warn, "not above the new-user level 20"}, "20");
    P.NewLevel = 0; // a letter without a profile
    ExpectFinding(ProfileFinding('Q', P, 10), {Warn, "profile Q gives security level 0"}, "0");
}

TEST(BoardCheckRules, HostAndNuvFileLayouts) {
    struct Case {
        CheckFinding Found;
        Expect Want;
    };
    // The size must be given explicitly, as a string built from a literal would end at its first
    // zero byte. A zero length byte also makes each user record's name empty, which passes the
    // name check.
    auto Zeros = [](std::size_t Size) { return std::string(Size, '\0'); };
    HostIndexRecord Entry = HostIndexNew();
    Entry.Name = "SYSOP";
    // Fills Entry.Image from the fields. The raw bytes are copied from Image on the next line, so
    // encoding has to come first or SYSOP would not be in them.
    HostIndexEncode(Entry);
    std::string Index(reinterpret_cast<const char*>(Entry.Image.data()), HostIndexSize);
    std::string BadLength = Index;
    // The entry's first byte is the length of its name, and 37 is expected to be refused.
    BadLength[0] = 37;
    // The judges run while this table is built, so the loop only compares. 3 * 562 is 1686 bytes,
    // one record of 1567 and 119 over; filled with 'A', its first length byte reads 65, so it
    // fails. HostUserSize + 700 is uneven too but its names are plausible, so it passes as a
    // record being appended. User records count from 0: 32769 of them end at record 32768, one
    // past the limit.
    const Case Cases[] = {
        {UsersFileFinding(Zeros(2 * HostUserSize), true), {Ok, "2 users of 1567 bytes, writable"}},
        {UsersFileFinding("", true), {Ok, "0 users"}},
        {UsersFileFinding(std::string(3 * 562, 'A'), true),
         {Fail, "1686 bytes, not a whole number of 1567-byte records, and record 0 has a name "
                "length of 65"}},
        {UsersFileFinding(std::string(1000, '\0'), true),
         {Fail, "1000 bytes, not a whole number of 1567-byte records (a file"}},
        // A record the host is appending as the check reads.
        {UsersFileFinding(Zeros(HostUserSize + 700), true),
         {Ok, "1 user of 1567 bytes and 700 bytes of one the host is writing now, writable"}},
        {UsersFileFinding(Zeros(HostUserSize), false), {Fail, "1 user, not writable by this user"}},
        {UsersFileFinding(Zeros(32769 * HostUserSize), true), {Warn, "beyond record 32767"}},
        {IndexFileFinding(Index + Index, true), {Ok, "2 entries of 45 bytes, writable"}},
        {IndexFileFinding(Index + BadLength, true),
         {Fail, "has a name length of 37 in entry 2 (a file of another host version?)"}},
        {IndexFileFinding(Index + "x", true), {Fail, "not a whole number of 45-byte entries"}},
        {IndexFileFinding(Index, false), {Fail, "1 entry, not writable"}},
    };
    for (const Case& C : Cases) {
        ExpectFinding(C.Found, C.Want, C.Want.Says);
    }
    // An empty file holds zero whole records and is no fault; 255 records is the largest count
    // accepted.
    EXPECT_EQ(NuvFileFault(0), "");
    EXPECT_EQ(NuvFileFault(255 * NuvRecordSize), "");
    // 4686 + 100 is 4786 bytes: one whole record and 100 bytes of the next, which the message
    // calls record 2 because it counts from 1.
    EXPECT_EQ(NuvFileFault(NuvRecordSize + 100),
              "4786 bytes, ending inside record 2 (100 of its 4686 bytes): every pass stops with "
              "error 100");
    EXPECT_EQ(NuvFileFault(256 * NuvRecordSize),
              "256 records, more than the 255 the door keeps: every pass stops with error 201");
}

TEST(BoardCheckRules, RecordsAPassOrAVoterWillTripOver) {
    // The base for the other records: fields not named here keep their defaults, and each copy
    // below changes only what its case is about.
    NuvCase Open{.Name = "Jane Doe", .InfoFileName = "Jane_Doe.USR"};
    NuvCase Waiting = Open;
    Waiting.Validated = true;
    NuvCase Closed = Open;
    Closed.Closed = true;
    NuvCase Stuffed = Open;
    // With one vote per voter, one voter accounts for one vote, so 4 cannot be explained.
    Stuffed.Votes = 4;
    Stuffed.VotersUsed = 1;
    struct Case {
        std::string What;
        NuvCase Record;
        std::optional<bool> InUsers;
        bool Answers;
        std::vector<std::string> Warnings;
    };
    // An unread USERS.DAT (nullopt) must not be reported as a missing user, so that row expects
    // silence where false warns. The last row fixes the order of the warnings: user, answer file,
    // votes.
    const Case Cases[] = {
        {"open, all there", Open, true, true, {}},
        {"closed: nothing matters", Closed, false, false, {}},
        {"gone from USERS.DAT", Open, false, true, {"not in USERS.DAT"}},
        {"USERS.DAT unread", Open, std::nullopt, true, {}},
        {"no answer file", Open, true, false, {"answer file Jane_Doe.USR is not in DataDir"}},
        // Voters no longer see a decided case.
        {"decided, no answer file", Waiting, true, false, {}},
        {"more votes than voters", Stuffed, true, true, {"holds 4 votes but only 1 voter"}},
        {"all at once",
         Stuffed,
         false,
         false,
         {"not in USERS.DAT", "is not in DataDir", "holds 4 votes"}},
    };
    for (const Case& C : Cases) {
        // The arguments 3 and 1 are the record number, which must return in Item, and the votes
        // each voter casts.
        std::vector<CheckFinding> Found = NuvRecordFindings(3, C.Record, C.InUsers, C.Answers, 1);
        ASSERT_EQ(Found.size(), C.Warnings.size()) << C.What << ": " << CheckReport(Found);
        for (std::size_t I = 0; I < Found.size(); ++I) {
            EXPECT_EQ(Found[I].Item, "quorix.DAT record 3");
            ExpectFinding(Found[I], {Warn, C.Warnings[I]}, C.What);
        }
    }
    // Each record is counted under one state, so the parts add up to the total: 2 + 1 + 1 is 4.
    EXPECT_EQ(NuvStateCounts({Open, Waiting, Closed, Open}),
              "4 records: 2 open, 1 decided and waiting for the callback, 1 closed");
    EXPECT_EQ(NuvStateCounts({}), "no records");
}

// The verdict is FAIL even for a journal the next run could finish, since it shows that a run
// stopped half-way. The reason text decides between the wordings, and a journal that does not
// parse needs none.
TEST(BoardCheckRules, AWaitingJournalIsAlwaysReported) {
    ExpectFinding(JournalFinding(true, 3, ""), {Fail, "3 changes of a run that stopped half-way"},
                  "usable");
    ExpectFinding(JournalFinding(true, 1, "it names /x/y, outside this board's directories"),
                  {Fail, "outside this board's directories: the door's next run moves it aside"},
                  "unusable");
    ExpectFinding(JournalFinding(false, 0, ""), {Fail, "torn or not a journal of this door"},
                  "torn");
}

TEST(BoardCheckRules, TheReportAndItsExitCode) {
    std::vector<CheckFinding> Findings = {
        {Ok, "QUORIX.CFG line 1", "DataDir /b/DATA/, writable"},
        {Warn, "drop file", "none yet"},
    };
    // The verdict is padded to six characters so that the items line up, and the closing line
    // counts all three verdicts, zeros included.
    EXPECT_EQ(CheckReport(Findings), "OK    QUORIX.CFG line 1: DataDir /b/DATA/, writable\n"
                                     "WARN  drop file: none yet\n"
                                     "2 items checked: 1 OK, 1 WARN, 0 FAIL\n");
    // A warning alone leaves the exit code at 0; only a FAIL turns it to 1.
    EXPECT_EQ(CheckExitCode(Findings), 0);
    Findings.push_back({Fail, "USERS.DAT", "not there"});
    // Neither earlier line contains "FAIL", so the cut starts at the third finding and leaves just
    // the new line and the totals.
    EXPECT_EQ(CheckReport(Findings).substr(CheckReport(Findings).find("FAIL")),
              "FAIL  USERS.DAT: not there\n3 items checked: 1 OK, 1 WARN, 1 FAIL\n");
    EXPECT_EQ(CheckExitCode(Findings), 1);
    EXPECT_EQ(CheckStopText({2, "open /b/STRING.DAT: file not found"}),
              "open /b/STRING.DAT: file not found (the door stops with error 2)");
}

} // namespace
