// quorix /N through the real binary: the caller fills out the infoform on a
// second pty; the tests check his bytes, the exit code and the files.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "nuv/application_rules.h"
#include "platform/os/clock.h"
#include "platform/os/files.h"
#include "tests/support/door_session.h"
#include "tests/support/fast_clock.h"
#include "tests/support/voting_nodes.h"

namespace {

// Each test sets up a board in memory, runs the door with /N on it, types at the prompts and then
// compares everything the door left behind. Prepare comes first, because it sets the defaults that
// a test then changes, and the changes have to be made before DoorSessionStart. PtyFinish comes
// before the file checks, since they are about what remains once the door has ended. The TEST_P
// tests run once for each parameter of the suite, the plain TEST ones once. Expected screens are
// compared as whole byte strings in most tests, so an extra echo or escape sequence fails them.
QUORIX_OVER_BOTH_BACK_ENDS(E2eApplication);

constexpr int WaitMs = 10000;

// Save stores the cursor position where an answer starts. Back returns there and steps one column
// right, past the place of the form's single '*', so the rest of the form keeps its layout
// whatever the length of the answer.
const std::string Save = "\x1b[s";
const std::string Back = "\x1b[u\x1b[C";
// Serves both as the text to wait for and as part of the expected bytes. In the expected bytes the
// next screen follows it directly, so the key that ends a pause must not be echoed.
const std::string Pause = "\r\n\r\n[P]";

// An answered field looks the same on the caller's screen and in the answer file. An empty answer
// still leaves both cursor sequences: Field("") is Save followed by Back.
std::string Field(const std::string& Text) {
    return Save + Text + Back;
}

// A board whose caller Newt Bright (or Name) applies on port 1.
void Prepare(DoorSession& D, const std::string& Name = "Newt Bright") {
    FixtureBbs& B = D.Bbs;
    B.ChainLines = FixtureChainLines(Name, 3, 2400, 1);
    FixtureMarkerPrompts(B);
    // The door fills the first '*' with the caller's name and asks only for the second, which is
    // why the tests type nothing at "Name: ". The answers go into the '*' marks of NUVINFO2.ANS in
    // the same order.
    B.Screens["NUVINFO1.ANS"] = "Name: *\r\nCity: *\r\n";
    B.Screens["NUVINFO2.ANS"] = "N=* C=*";
    B.Screens["NUVLOGOF.ANS"] = "Go away\r\n";
    B.DataFiles["NUVFINAL.ANS"] = "Bye\r\n";
    B.Users.push_back({.Name = Name});
    DoorSessionOnPty(D);
}

// Applies with the city City and passes the two pauses.
void Apply(DoorSession& D, const std::string& City = "Leeds") {
    // Waiting for Save as well as the label makes sure the door has opened the field before the
    // answer is typed.
    DoorSessionAt(D, "City: " + Save, City + "\r");
    // The first pause follows the form, the second the closing screen NUVFINAL.ANS.
    DoorSessionAt(D, Pause, "x");
    DoorSessionAt(D, Pause, "x");
}

// The full screen of a successful application when no answer runs past its line. After the form
// the cursor goes to row 25, column 1 twice, and the 23 blanks follow the second P9.
std::string Applied(const std::string& Name, const std::string& City = "Leeds") {
    return "Name: " + Field(Name) + "\r\nCity: " + Field(City) + "\r\n\x1b[25;1fP9\x1b[25;1fP9" +
           std::string(23, ' ') + Pause + "Bye\r\n" + Pause;
}

// A record whose slot may be taken over; apart from the flag it is the same as an open
// applicant's.
NuvRecord Closed(const std::string& Name) {
    NuvRecord R = FixtureApplicant(Name);
    R.Closed = true;
    return R;
}

// Newt Bright, on the blacklist, is refused: the refusal screen, the two
// log lines, his host record deleted.
void ExpectRefused(DoorSession& D) {
    // Only one pause is answered: the form is never shown, and the closing screen ends the call
    // without a pause of its own. The exit code is 1, where a stored application gives 0.
    DoorSessionAt(D, Pause, "x");
    PtyResult R = PtyFinish(D.S, WaitMs);
    EXPECT_EQ(R.ExitCode, 1);
    EXPECT_EQ(DoorSessionCallerBytes(D), "Go away\r\n" + Pause + "Bye\r\n");
    EXPECT_EQ(FixtureLogMessages(D.Bbs),
              (std::vector<std::string>{"Newt Bright APPLIED",
                                        "Newt Bright DELETED was in the blacklist"}));
    // Index 1 relies on the fixture holding one user before Prepare adds his. at() throws if the
    // record is missing, so a lost user file fails the test instead of reading past the end.
    HostUserRecord Host = FixtureReadUsers(D.Bbs).at(1);
    EXPECT_EQ(Host.SecurityLevel, 1);
    EXPECT_NE(Host.StatusSet & HostStatusDeleted, 0);
}

// With one open and two Closed records the new one replaces Bo in slot 1 and the count stays 3.
// With only an open record it is added as slot 1 and the count grows to 2. The placeholder is no
// applicant, so it is overwritten and the count stays 1.
TEST_P(E2eApplication, TheRecordTakesTheFirstClosedSlotOrGoesAtTheEnd) {
    struct Case {
        const char* What;
        std::vector<NuvRecord> Before;
        std::size_t Slot; // counted from 0
        std::size_t Count;
    };
    NuvRecord Placeholder = NuvPlaceholder();
    const Case Cases[] = {
        {"no NUV file", {}, 0, 1},
        {"the placeholder", {Placeholder}, 0, 1},
        {"the first Closed slot", {FixtureApplicant("Ann Open"), Closed("Bo"), Closed("Cy")}, 1, 3},
        {"after the last open record", {FixtureApplicant("Ann Open")}, 1, 2},
    };
    for (const Case& C : Cases) {
        SCOPED_TRACE(C.What);
        DoorSession D;
        Prepare(D);
        D.Bbs.Applicants = C.Before;
        ClockReading Before = ClockNow();
        ASSERT_TRUE(DoorSessionStart(D, QUORIX_BINARY, "/N"));
        Apply(D);
        EXPECT_EQ(PtyFinish(D.S, WaitMs).ExitCode, 0);
        ClockReading After = ClockNow();
        EXPECT_EQ(DoorSessionCallerBytes(D), Applied("Newt Bright"));

        std::vector<NuvRecord> Records = FixtureReadApplicants(D.Bbs);
        // Has to stop the test on a wrong count, because the next line indexes with C.Slot.
        ASSERT_EQ(Records.size(), C.Count);
        const NuvRecord& R = Records[C.Slot];
        // Starting from a new record means that anything left over from the slot's former owner,
        // such as a Closed flag, shows up as a difference.
        NuvRecord Expected = NuvNew();
        Expected.Name = "Newt Bright";
        // The first eight characters of the name, with the space turned into an underscore.
        Expected.InfoFileName = "Newt_Bri.USR";
        Expected.AppliedDate = ApplicationDate(After.Month, After.Day);
        // The minute may change while the door runs. If the run lasts from 10:04 to 10:05, a
        // record with either time passes: a match with Before is taken as it is, anything else
        // must equal After.
        Expected.AppliedTime = R.AppliedTime == ApplicationTime(Before.Hour, Before.Minute)
                                   ? R.AppliedTime
                                   : ApplicationTime(After.Hour, After.Minute);
        EXPECT_EQ(NuvDifference(R, Expected), "");
        // The other records must be untouched. An added record has index C.Slot and is skipped, so
        // C.Before is never read past its end.
        for (std::size_t I = 0; I < Records.size(); ++I) {
            if (I != C.Slot) {
                EXPECT_EQ(NuvDifference(Records[I], C.Before[I]), "") << I;
            }
        }
        EXPECT_EQ(ReadFileBytes(D.Bbs.DataDir + "Newt_Bri.USR"),
                  "N=" + Field("Newt Bright") + " C=" + Field("Leeds"));
        EXPECT_EQ(FixtureLogMessages(D.Bbs), std::vector<std::string>{"Newt Bright APPLIED"});
        EXPECT_EQ(ReadFileBytes(D.Bbs.DataDir + "BLAKLIST.TXT"), "");
        EXPECT_TRUE(PathExists(D.Bbs.DataDir + "INUSE.FLG"));
    }
}

TEST_P(E2eApplication, ABlacklistedCallerIsRefusedWhenTheBoardSaysSo) {
    for (bool Enforce : {true, false}) {
        SCOPED_TRACE(Enforce ? "enforced" : "not enforced");
        DoorSession D;
        Prepare(D);
        // The twelfth line of the configuration, counted from 0 here, decides whether the
        // blacklist is enforced.
        D.Bbs.ConfigLines[11] = Enforce ? "Y" : "N";
        D.Bbs.DataFiles["BLAKLIST.TXT"] = "Newt Brigh\r\nNewt Bright\r\n";
        ASSERT_TRUE(DoorSessionStart(D, QUORIX_BINARY, "/N"));
        if (Enforce) {
            ExpectRefused(D);
            // Only the host record: no index mark, no new blacklist line.
            EXPECT_EQ(ReadFileBytes(D.Bbs.HostDataDir + "USERS.IDX"), FixtureIndexBytes(D.Bbs));
            EXPECT_EQ(ReadFileBytes(D.Bbs.DataDir + "BLAKLIST.TXT"),
                      "Newt Brigh\r\nNewt Bright\r\n");
            EXPECT_TRUE(FixtureReadApplicants(D.Bbs).empty());
            EXPECT_TRUE(PathExists(D.Bbs.DataDir + "INUSE.FLG"));
        } else {
            Apply(D);
            EXPECT_EQ(PtyFinish(D.S, WaitMs).ExitCode, 0);
            EXPECT_EQ(FixtureReadApplicants(D.Bbs).size(), 1u);
        }
    }
}

TEST_P(E2eApplication, ABoardWrittenOnLinuxRefusesANameAddedWithEcho) {
    DoorSession D;
    Prepare(D);
    // QUORIX.CFG, CHAIN.TXT and nuvstr.ans with LF line ends, and a name
    // added to the door's own list by `echo "Newt Bright" >> BLAKLIST.TXT`.
    D.Bbs.LineEnd = "\n";
    // The list mixes CR LF and a bare LF, so his name has to be recognised without a CR behind it.
    D.Bbs.DataFiles["BLAKLIST.TXT"] = "Ann Other\r\nNewt Bright\n";
    ASSERT_TRUE(DoorSessionStart(D, QUORIX_BINARY, "/N"));
    ExpectRefused(D);
    EXPECT_TRUE(FixtureReadApplicants(D.Bbs).empty());
}

TEST_P(E2eApplication, FilesOnlyInTheCurrentDirectoryAreNotTheBoards) {
    DoorSession D;
    Prepare(D);
    // The door runs in the board's directory, which is neither DataDir nor
    // ScreenDir: the files of these names there belong to something else.
    D.Bbs.Screens.erase("NUVINFO2.ANS");
    // A file taken from the wrong directory would show: this template, for example, would put
    // "another template" into his answer file. The bytes are compared again at the end to catch a
    // write to any of them.
    const std::map<std::string, std::string> Elsewhere = {
        {"BLAKLIST.TXT", "Newt Bright\r\n"}, {"QUORIX.LOG", "another log\r\n"},
        {"quorix.DAT", "not a NUV file"},    {"NUVINFO2.ANS", "another template *"},
        {"INUSE.FLG", "another node"},
    };
    // The directory has to exist before the files are written into it, which happens ahead of
    // DoorSessionStart.
    std::filesystem::create_directories(D.Bbs.Root);
    for (const auto& [Name, Bytes] : Elsewhere) {
        WriteFileBytes(D.Bbs.Root + Name, Bytes);
    }
    ASSERT_TRUE(DoorSessionStart(D, QUORIX_BINARY, "/N"));
    Apply(D);
    EXPECT_EQ(PtyFinish(D.S, WaitMs).ExitCode, 0);
    EXPECT_EQ(DoorSessionCallerBytes(D), Applied("Newt Bright"));
    std::vector<NuvRecord> Records = FixtureReadApplicants(D.Bbs);
    ASSERT_EQ(Records.size(), 1u);
    EXPECT_EQ(Records[0].Name, "Newt Bright");
    // No answer template in ScreenDir: the infoform stands in for it.
    EXPECT_EQ(ReadFileBytes(D.Bbs.DataDir + "Newt_Bri.USR"),
              "Name: " + Field("Newt Bright") + "\r\nCity: " + Field("Leeds") + "\r\n");
    EXPECT_EQ(FixtureLogMessages(D.Bbs), std::vector<std::string>{"Newt Bright APPLIED"});
    EXPECT_EQ(ReadFileBytes(D.Bbs.DataDir + "BLAKLIST.TXT"), "");
    EXPECT_TRUE(PathExists(D.Bbs.DataDir + "INUSE.FLG"));
    for (const auto& [Name, Bytes] : Elsewhere) {
        EXPECT_EQ(ReadFileBytes(D.Bbs.Root + Name), Bytes) << Name;
    }
}

TEST_P(E2eApplication, AHangUpDuringTheInfoformLeavesNoNuvFile) {
    DoorSession D;
    Prepare(D);
    ASSERT_TRUE(DoorSessionStart(D, QUORIX_BINARY, "/N"));
    ASSERT_TRUE(PtyWaitForOn(D.S, D.Caller, "City: " + Save, WaitMs));
    // Seeing the prompt is not enough: the line is closed only once the door is waiting for input,
    // so the hang-up comes during the answer and not during output.
    ASSERT_TRUE(PtyWaitInputWait(D.S, WaitMs));
    PtyCloseLine(D.S, D.Caller);
    EXPECT_EQ(PtyFinish(D.S, WaitMs).ExitCode, 1);
    EXPECT_FALSE(PathExists(D.Bbs.DataDir + "quorix.DAT"));
    EXPECT_FALSE(PathExists(D.Bbs.DataDir + "QUORIX.NEW"));
    EXPECT_FALSE(PathExists(D.Bbs.DataDir + "Newt_Bri.USR"));
    // The APPLIED line is logged before the form is completed, so it is there even though nothing
    // was stored.
    EXPECT_EQ(FixtureLogMessages(D.Bbs),
              (std::vector<std::string>{"Newt Bright APPLIED", "Newt Bright DROPPED CARRIER"}));
}

// He walks away halfway through an answer: nothing of the application is
// stored, as after a hang-up there, and the log says why the call ended.
TEST_P(E2eApplication, AnIdleCallerTimedOutMidFormStoresNothing) {
    DoorSession D;
    Prepare(D);
    // A limit of 2 seconds with a warning figure of 1 leaves the "1 second" that the warning below
    // names.
    D.Env = {{"QUORIX_IDLE_SECONDS", "2"}, {"QUORIX_IDLE_WARNING_SECONDS", "1"}, FastClockEnv(10)};
    ASSERT_TRUE(DoorSessionStart(D, QUORIX_FAST_CLOCK_BINARY, "/N"));
    // No Enter follows, so the answer is still open when the time runs out.
    DoorSessionAt(D, "City: " + Save, "Lee");
    PtyResult R = PtyFinish(D.S, WaitMs);
    EXPECT_EQ(R.ExitCode, 1);
    const std::string Warning =
        "\r\nAre you still there? The call ends in 1 second without a key.\r\n";
    // The warning on both screens (the local one with its cursor shapes
    // between), the form's line and his answer so far shown again below it.
    const std::string Left =
        "Lee" + Warning + "City: " + Save + "Lee" + "\r\nNo key came in time: the call ends.\r\n";
    // The city is written with Save alone, not with Field: the answer was never finished, so Back
    // is never sent.
    EXPECT_EQ(DoorSessionCallerBytes(D),
              "Name: " + Field("Newt Bright") + "\r\nCity: " + Save + Left);
    // The local output holds more than this passage, so it is searched and not compared whole.
    EXPECT_NE(R.Output.find(Left), std::string::npos) << R.Output;
    EXPECT_FALSE(PathExists(D.Bbs.DataDir + "quorix.DAT"));
    EXPECT_FALSE(PathExists(D.Bbs.DataDir + "QUORIX.NEW"));
    EXPECT_FALSE(PathExists(D.Bbs.DataDir + "Newt_Bri.USR"));
    EXPECT_EQ(
        FixtureLogMessages(D.Bbs),
        (std::vector<std::string>{"Newt Bright APPLIED", "Newt Bright TIMED OUT, call ended"}));
    EXPECT_FALSE(PathExists(D.Bbs.DataDir + "INUSE.FLG"));
}

TEST_P(E2eApplication, AnInfoformWithoutAFieldStillNamesTheRecord) {
    DoorSession D;
    Prepare(D);
    // Without a '*' there is no question to answer, so the test goes straight to the two pauses
    // and cannot use Apply.
    D.Bbs.Screens["NUVINFO1.ANS"] = "Tell the members about yourself when they ask.\r\n";
    ASSERT_TRUE(DoorSessionStart(D, QUORIX_BINARY, "/N"));
    DoorSessionAt(D, Pause, "x");
    DoorSessionAt(D, Pause, "x");
    EXPECT_EQ(PtyFinish(D.S, WaitMs).ExitCode, 0);
    EXPECT_EQ(DoorSessionCallerBytes(D), "Tell the members about yourself when they ask.\r\n"
                                         "\x1b[25;1fP9\x1b[25;1fP9" +
                                             std::string(23, ' ') + Pause + "Bye\r\n" + Pause);
    std::vector<NuvRecord> Records = FixtureReadApplicants(D.Bbs);
    ASSERT_EQ(Records.size(), 1u);
    EXPECT_EQ(Records[0].Name, "Newt Bright");
    EXPECT_EQ(Records[0].InfoFileName, "Newt_Bri.USR");
    // Answer 1 is the caller's name all the same; answer 2 was never asked.
    EXPECT_EQ(ReadFileBytes(D.Bbs.DataDir + "Newt_Bri.USR"),
              "N=" + Field("Newt Bright") + " C=" + Field(""));
    // Maintenance finds him in the user file: his case stays open.
    PtyResult M = PtyRunProgram(PtyCommand(QUORIX_BINARY, {"/M"}, D.Bbs.Root));
    EXPECT_EQ(M.ExitCode, 0);
    Records = FixtureReadApplicants(D.Bbs);
    ASSERT_EQ(Records.size(), 1u);
    EXPECT_FALSE(Records[0].Closed || Records[0].Nuked || Records[0].Validated);
}

TEST_P(E2eApplication, AnAnswerCorrectedWithTheTerminalsBackspaceAndCursorKeys) {
    DoorSession D;
    Prepare(D);
    ASSERT_TRUE(DoorSessionStart(D, QUORIX_BINARY, "/N"));
    // Backspace as most terminals send it (DEL), then Left, Right and Up.
    DoorSessionAt(D, "City: " + Save, "Leedz\x7fs\x1b[D\x1b[C\x1bOA!\r");
    DoorSessionAt(D, Pause, "x");
    DoorSessionAt(D, Pause, "x");
    EXPECT_EQ(PtyFinish(D.S, WaitMs).ExitCode, 0);
    // One column left, a blank over the letter, one column left again. The cursor keys have no
    // echo at all in the expected bytes.
    const std::string Erase = "\x1b[1D \x1b[1D";
    EXPECT_EQ(DoorSessionCallerBytes(D), "Name: " + Field("Newt Bright") + "\r\nCity: " + Save +
                                             "Leedz" + Erase + "s!" + Back +
                                             "\r\n\x1b[25;1fP9\x1b[25;1fP9" + std::string(23, ' ') +
                                             Pause + "Bye\r\n" + Pause);
    EXPECT_EQ(ReadFileBytes(D.Bbs.DataDir + "Newt_Bri.USR"),
              "N=" + Field("Newt Bright") + " C=" + Field("Leeds!"));
}

TEST_P(E2eApplication, ALongNameIsCutTo36InTheRecordOnly) {
    const std::string Long = "Maximilian Bartholomew Fitzgerald-Worthington"; // 45
    DoorSession D;
    Prepare(D, Long);
    ASSERT_TRUE(DoorSessionStart(D, QUORIX_BINARY, "/N"));
    Apply(D);
    EXPECT_EQ(PtyFinish(D.S, WaitMs).ExitCode, 0);
    EXPECT_EQ(DoorSessionCallerBytes(D), Applied(Long));
    // The 36 characters end at "Fitzgerald-Wo". The screen, the log and the answer file keep all
    // 45.
    EXPECT_EQ(FixtureReadApplicants(D.Bbs).at(0).Name, Long.substr(0, 36));
    EXPECT_EQ(FixtureLogMessages(D.Bbs), std::vector<std::string>{Long + " APPLIED"});
    EXPECT_EQ(ReadFileBytes(D.Bbs.DataDir + "Maximili.USR"),
              "N=" + Field(Long) + " C=" + Field("Leeds"));
}

TEST_P(E2eApplication, AnotherOpenApplicantsAnswerFileIsNeverReplaced) {
    DoorSession D;
    Prepare(D);
    NuvRecord Other = FixtureApplicant("Newt Brighton");
    D.Bbs.Applicants = {Other};
    // The existing name is in capitals while the door would choose Newt_Bri.USR. On a
    // case-sensitive file system these are two files, so the clash is only noticed if case is
    // ignored. The way out is a digit in the eighth place, Newt_Br1.USR.
    D.Bbs.DataFiles["NEWT_BRI.USR"] = "Brighton's answers";
    ASSERT_TRUE(DoorSessionStart(D, QUORIX_BINARY, "/N"));
    Apply(D);
    EXPECT_EQ(PtyFinish(D.S, WaitMs).ExitCode, 0);
    EXPECT_EQ(ReadFileBytes(D.Bbs.DataDir + "NEWT_BRI.USR"), "Brighton's answers");
    std::vector<NuvRecord> Records = FixtureReadApplicants(D.Bbs);
    ASSERT_EQ(Records.size(), 2u);
    EXPECT_EQ(Records[1].InfoFileName, "Newt_Br1.USR");
    EXPECT_EQ(ReadFileBytes(D.Bbs.DataDir + "Newt_Br1.USR"),
              "N=" + Field("Newt Bright") + " C=" + Field("Leeds"));
}

TEST_P(E2eApplication, AFullNuvFileTakesNoApplication) {
    DoorSession D;
    Prepare(D);
    // All 255 records are open, so there is no Closed slot to reuse and no room for another
    // record.
    for (int N = 0; N < 255; ++N) {
        D.Bbs.Applicants.push_back(FixtureApplicant("Waiting " + std::to_string(N)));
    }
    ASSERT_TRUE(DoorSessionStart(D, QUORIX_BINARY, "/N"));
    // Read after the start, when the board's files are on disk, and before the first key is sent.
    std::string Before = ReadFileBytes(D.Bbs.DataDir + "quorix.DAT");
    DoorSessionAt(D, Pause, "x");
    // Being turned away for lack of room still ends with 0, unlike a blacklist refusal. There is
    // one pause and no closing screen.
    EXPECT_EQ(PtyFinish(D.S, WaitMs).ExitCode, 0);
    EXPECT_EQ(DoorSessionCallerBytes(D),
              "\r\nNo new applications can be taken right now, please call again later.\r\n" +
                  Pause);
    EXPECT_EQ(ReadFileBytes(D.Bbs.DataDir + "quorix.DAT"), Before);
    EXPECT_FALSE(FileIsRegular(D.Bbs.DataDir + "Newt_Bri.USR"));
    EXPECT_EQ(FixtureLogMessages(D.Bbs),
              (std::vector<std::string>{"Newt Bright APPLIED",
                                        "Newt Bright could not apply: the NUV file is full"}));
}

TEST(E2eApplicationNodes, EightApplicationsAtOnceAreAllStored) {
    constexpr int Nodes = 8;
    TempDir Dir;
    VotingBoard Board = VotingBoardCreate(Dir.Path(), 0, 0);
    Board.Bbs.Screens["NUVINFO1.ANS"] = "Name: *\r\nCity: *\r\n";
    // No answer template: the infoform stands in for it.
    Board.Bbs.Screens.erase("NUVINFO2.ANS");
    // Erasing the entry keeps the template from being written again; a copy already on disk has to
    // be removed separately.
    std::filesystem::remove(Board.Bbs.ScreenDir + "NUVINFO2.ANS");
    Board.Bbs.Applicants = {Closed("Gone One"), FixtureApplicant("Open One"), Closed("Gone Two")};
    FixtureWrite(Board.Bbs);
    std::vector<VotingNodeCall> Calls;
    for (int Node = 0; Node < Nodes; ++Node) {
        // Names alike in their first eight letters: each needs a file of
        // its own.
        std::string Name = "Applicant number " + std::to_string(Node + 1);
        // Each answer contains its applicant's own name, so answers mixed up between nodes would
        // be noticed below.
        Calls.push_back(VotingNodeApplication(
            Board, Node, Name,
            {{"City: " + Save, "City " + Name + "\r"}, {"[P]", "x"}, {"[P]", "x"}}));
    }
    VotingNodesRun(Board, Calls, QUORIX_BINARY, 30000);
    for (const VotingNodeCall& Call : Calls) {
        EXPECT_EQ(Call.ExitCode, 0) << Call.Voter;
    }
    std::vector<NuvRecord> Records = FixtureReadApplicants(Board.Bbs);
    // Two of the eight take the Closed slots and six are added: 3 + 6 = 9, the open record plus
    // eight. A node overwriting another's record would make the count or the files disagree.
    ASSERT_EQ(Records.size(), 1u + Nodes);
    EXPECT_EQ(Records[1].Name, "Open One");
    std::vector<std::string> Files;
    for (const NuvRecord& R : Records) {
        if (R.Name == "Open One") {
            continue;
        }
        SCOPED_TRACE(R.Name);
        EXPECT_FALSE(R.Closed);
        EXPECT_EQ(ReadFileBytes(FileDiskPath(Board.Bbs.DataDir + R.InfoFileName)),
                  "Name: " + Field(R.Name) + "\r\nCity: " + Field("City " + R.Name) + "\r\n");
        Files.push_back(R.InfoFileName);
    }
    // std::unique only finds equal neighbours, so the names are sorted first; it returns the end
    // when no two are equal.
    std::sort(Files.begin(), Files.end());
    EXPECT_EQ(std::unique(Files.begin(), Files.end()), Files.end());
}

// At the local keyboard the cursor and function keys (which it gives as
// 0 and a scan code) are no part of an answer, as a caller's are not.
TEST(E2eApplicationLocal, CursorAndFunctionKeysAreSwallowedAtTheKeyboard) {
    DoorSession D;
    Prepare(D);
    // With no caller's line the keys are typed at the local keyboard. This and the new chain lines
    // come after Prepare, which sets the board up for a remote caller.
    D.Caller = -1;
    D.Bbs.ChainLines = FixtureChainLines("Newt Bright", 3, 0, 0);
    ASSERT_TRUE(DoorSessionStart(D, QUORIX_BINARY, "/N"));
    // Left, Home, F1 and Ctrl-Right stand between the letters of "Leeds". A sequence only partly
    // swallowed would leave characters such as "[" or "5C" in the stored answer.
    DoorSessionAt(D, "City: " + Save, "Le\x1b[De\x1b[Hd\x1bOPs\x1b[1;5C\r");
    DoorSessionAt(D, Pause, "x");
    DoorSessionAt(D, Pause, "x");
    EXPECT_EQ(PtyFinish(D.S, WaitMs).ExitCode, 0);
    EXPECT_EQ(ReadFileBytes(D.Bbs.DataDir + "Newt_Bri.USR"),
              "N=" + Field("Newt Bright") + " C=" + Field("Leeds"));
}

// An answer too long for the rest of its line: the form goes on below it
// rather than over it, on the applicant's screen and in the answer file the
// voters are shown; the answer is stored whole.
TEST(E2eApplicationForm, ALongAnswerStaysVisible) {
    DoorSession D;
    Prepare(D);
    // "City: " takes 6 columns and the answer 75, together 81, one more than an 80-column line
    // holds.
    const std::string City(75, 'c');
    ASSERT_TRUE(DoorSessionStart(D, QUORIX_BINARY, "/N"));
    DoorSessionAt(D, "City: " + Save, City + "\r");
    DoorSessionAt(D, Pause, "x");
    DoorSessionAt(D, Pause, "x");
    EXPECT_EQ(PtyFinish(D.S, WaitMs).ExitCode, 0);
    const std::string Bytes = DoorSessionCallerBytes(D);
    // A line break comes where Back would otherwise stand. Going back to the saved position would
    // let the following text overwrite the answer.
    EXPECT_NE(Bytes.find("City: " + Save + City + "\r\n"), std::string::npos) << Bytes;
    // The template gives the same sum: Back leaves the cursor after column 3, " C=" brings it to
    // 6, and 75 more make 81. So Back is left out here too.
    EXPECT_EQ(ReadFileBytes(D.Bbs.DataDir + "Newt_Bri.USR"),
              "N=" + Field("Newt Bright") + " C=" + Save + City);
}

} // namespace
