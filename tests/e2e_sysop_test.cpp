// The sysop's final say through the real binary: decide = sysop in
// QUORIX.INI, the votes reaching a threshold only mark the case waiting for
// him; then quorix --validate, --vote-out, --reopen and --close NAME, with
// every host file, the NUV file and the log checked; a name that matches no
// case or two; the board switched back to the votes deciding.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "call/ending.h"
#include "platform/os/files.h"
#include "tests/support/door_session.h"
#include "tests/support/enigma_board.h"
#include "tests/support/fixture.h"
#include "tests/support/pty_run.h"
#include "tests/support/run_detached.h"
#include "tests/support/temp_dir.h"

namespace {

namespace fs = std::filesystem;

constexpr int WaitMs = 10000;

const std::string Save = "\x1b[s";
const std::string Pause = "\r\n\r\n[P]";
const std::string Ending =
    "Bye\r\n" + std::string(CreditFirstHalf) + std::string(CreditSecondHalf) + Pause;

// Wren Hall (a member) calling on port 1; Nora Quill (USERS.DAT record 2)
// and Ben Ash (record 3) applied; the votes decide at one YES or one NO;
// the sysop decides.
void Prepare(FixtureBbs& B, bool Wait) {
    B.ChainLines = FixtureChainLines("Wren Hall", 3, 2400, 1);
    B.ConfigLines[6] = "1";
    B.ConfigLines[7] = "1";
    B.ConfigLines[10] = Wait ? "Y" : "N";
    FixtureMarkerPrompts(B);
    B.ContinuePrompt = "More? ";
    B.Screens["NUVMENU.ANS"] = "Next $\r\n";
    B.Screens["NUVVOTE.ANS"] = "Vote &\r\nSay *\r\n";
    B.DataFiles = {{"NUVINTRO.ANS", "Intro\r\n"},
                   {"NUVFINAL.ANS", "Bye\r\n"},
                   {"NORA_QUI.USR", "Answers of Nora\r\n"},
                   {"BEN_ASH.USR", "Answers of Ben\r\n"}};
    B.Users.push_back({.Name = "Wren Hall", .SecurityLevel = 50, .SecondLevel = 50});
    B.Users.push_back({.Name = "Nora Quill"});
    B.Users.push_back({.Name = "Ben Ash"});
    B.Applicants = {FixtureApplicant("Nora Quill"), FixtureApplicant("Ben Ash")};
    B.SettingsFile = "# the sysop has the last word\r\ndecide = sysop\r\n";
}

// One vote of Letter on Nora, then "N" at Ben's menu.
void VoteOnNora(DoorSession& C, char Letter) {
    ASSERT_TRUE(DoorSessionStart(C, QUORIX_BINARY, "/V"));
    DoorSessionAt(C, Pause, "x");
    DoorSessionAt(C, "More? ", "y");
    DoorSessionAt(C, Pause, "x");
    DoorSessionAt(C, "Vote " + Save, std::string(1, Letter));
    DoorSessionAt(C, "Say " + Save, "n");
    DoorSessionAt(C, Pause, "x");
    DoorSessionAt(C, "More? ", "n");
    DoorSessionAt(C, Ending, "x");
    EXPECT_EQ(PtyFinish(C.S, WaitMs).ExitCode, 1);
}

DetachedResult Sysop(const FixtureBbs& B, const std::string& Command, const std::string& Name) {
    return RunDetached({QUORIX_BINARY, {Command, Name}, B.Root, {}});
}

// Every file under the board with its bytes.
std::map<std::string, std::string> Files(const FixtureBbs& B) {
    std::map<std::string, std::string> Tree;
    for (const fs::directory_entry& E : fs::recursive_directory_iterator(B.Root)) {
        if (E.is_regular_file()) {
            Tree[E.path().string()] = ReadFileBytes(E.path().string());
        }
    }
    return Tree;
}

// Nora's host record, index entries, answer file and blacklist line.
struct HostSide {
    int Level = 10;
    bool Deleted = false;
    bool Kept = false;   // her answer file in KeepDir
    bool Erased = false; // gone from DataDir and not kept
    bool Blacklisted = false;
};

void ExpectHost(const FixtureBbs& B, const HostSide& H) {
    const HostUserRecord Nora = FixtureReadUsers(B).at(2);
    EXPECT_EQ(Nora.SecurityLevel, H.Level);
    EXPECT_EQ((Nora.StatusSet & HostStatusDeleted) != 0, H.Deleted);
    std::string Index = FixtureIndexBytes(B);
    if (H.Deleted) {
        Index[4 * HostIndexSize + 44] = Index[5 * HostIndexSize + 44] = '\x01';
    }
    EXPECT_EQ(ReadFileBytes(B.HostDataDir + "USERS.IDX"), Index);
    EXPECT_EQ(FileIsRegular(B.KeepDir + "NORA_QUI.USR"), H.Kept);
    EXPECT_EQ(FileIsRegular(B.DataDir + "NORA_QUI.USR"), !H.Kept && !H.Erased);
    EXPECT_EQ(PathExists(B.DataDir + "BLAKLIST.TXT") &&
                  ReadFileBytes(B.DataDir + "BLAKLIST.TXT") == "Nora Quill\r\n",
              H.Blacklisted);
}

TEST(E2eSysop, AThresholdWaitsForTheSysopWhoseCommandCarriesItOut) {
    const HostSide Untouched;
    struct Case {
        const char* What;
        char Letter;
        bool Wait;
        NuvWait Waiting;
        std::string WaitLog;
        std::string Command;
        std::string Done;
        std::string DoneLog;
        bool Validated, Nuked, Closed;
        HostSide After;
    } Cases[] = {
        {"voted in",
         'y',
         false,
         NuvWait::VotedIn,
         "Nora Quill voted in, waiting for the sysop: 0 NO 1 YES",
         "--validate",
         "validated Nora Quill (1 YES, 0 NO, 0 ABSTAIN)",
         "Nora Quill VALIDATED by the sysop: 0 NO 1 YES",
         true,
         false,
         true,
         {.Level = 20, .Kept = true}},
        {"voted in, the callback awaited",
         'y',
         true,
         NuvWait::VotedIn,
         "Nora Quill voted in, waiting for the sysop: 0 NO 1 YES",
         "--validate",
         "validated Nora Quill (1 YES, 0 NO, 0 ABSTAIN); the case waits for his callback",
         "Nora Quill VALIDATED by the sysop: 0 NO 1 YES",
         true,
         false,
         false,
         {.Level = 20}},
        {"voted out",
         'n',
         false,
         NuvWait::VotedOut,
         "Nora Quill voted out, waiting for the sysop: 1 NO 0 YES",
         "--vote-out",
         "voted out Nora Quill (0 YES, 1 NO, 0 ABSTAIN)",
         "Nora Quill DELETED   by the sysop: 1 NO 0 YES",
         false,
         true,
         true,
         {.Level = 1, .Deleted = true, .Erased = true, .Blacklisted = true}},
        {"voted out, the deletion left for the callback", 'n', true, NuvWait::VotedOut,
         "Nora Quill voted out, waiting for the sysop: 1 NO 0 YES", "--vote-out",
         "voted out Nora Quill (0 YES, 1 NO, 0 ABSTAIN); the case waits for his callback",
         "Nora Quill DELETED   by the sysop: 1 NO 0 YES", false, true, false, Untouched},
        {"voted in, overruled",
         'y',
         false,
         NuvWait::VotedIn,
         "Nora Quill voted in, waiting for the sysop: 0 NO 1 YES",
         "--vote-out",
         "voted out Nora Quill (1 YES, 0 NO, 0 ABSTAIN)",
         "Nora Quill DELETED   by the sysop: 0 NO 1 YES",
         false,
         true,
         true,
         {.Level = 1, .Deleted = true, .Erased = true, .Blacklisted = true}},
    };
    for (const Case& K : Cases) {
        SCOPED_TRACE(K.What);
        DoorSession C;
        Prepare(C.Bbs, K.Wait);
        DoorSessionOnPty(C);
        VoteOnNora(C, K.Letter);
        // Marked and logged; nothing else done.
        NuvRecord Nora = FixtureReadApplicants(C.Bbs).at(0);
        EXPECT_EQ(Nora.Waiting, K.Waiting);
        EXPECT_FALSE(Nora.Validated || Nora.Nuked || Nora.Closed);
        EXPECT_EQ(Nora.Voters[1], "Wren Hall");
        EXPECT_EQ(FixtureLogMessages(C.Bbs), std::vector<std::string>{K.WaitLog});
        ExpectHost(C.Bbs, Untouched);
        // The case takes no more votes.
        DoorSession Next;
        Prepare(Next.Bbs, K.Wait);
        Next.Bbs.ChainLines = FixtureChainLines("Wren Hall", 3, 0, 0);
        Next.Bbs.Applicants = FixtureReadApplicants(C.Bbs);
        Next.Bbs.Applicants.resize(1);
        Next.Bbs.ChainLines[1] = Next.Bbs.ChainLines[2] = "Ann Other";
        Next.Bbs.Users.push_back({.Name = "Ann Other", .SecurityLevel = 50});
        ASSERT_TRUE(DoorSessionStart(Next, QUORIX_BINARY, "/V"));
        DoorSessionAt(Next, "\r\nP1\r\n", "");
        DoorSessionAt(Next, Pause, "x");
        DoorSessionAt(Next, Ending, "x");
        EXPECT_EQ(PtyFinish(Next.S, WaitMs).ExitCode, 1);
        EXPECT_EQ(NuvDifference(FixtureReadApplicants(Next.Bbs).at(0), Nora), "");

        DetachedResult R = Sysop(C.Bbs, K.Command, "Nora Quill");
        EXPECT_EQ(R.ExitCode, 0) << R.Err;
        EXPECT_EQ(R.Out, K.Done + "\n");
        EXPECT_EQ(R.Err, "");
        NuvRecord After = FixtureReadApplicants(C.Bbs).at(0);
        EXPECT_EQ(After.Validated, K.Validated);
        EXPECT_EQ(After.Nuked, K.Nuked);
        EXPECT_EQ(After.Closed, K.Closed);
        EXPECT_EQ(After.Waiting, NuvWait::None);
        EXPECT_EQ(FixtureLogMessages(C.Bbs), (std::vector<std::string>{K.WaitLog, K.DoneLog}));
        ExpectHost(C.Bbs, K.After);
        // Ben's case is as it was.
        EXPECT_EQ(NuvDifference(FixtureReadApplicants(C.Bbs).at(1), FixtureApplicant("Ben Ash")),
                  "");
    }
}

// The commands on a case waiting for the sysop, and on an open one.
TEST(E2eSysop, EachCommandOnACase) {
    NuvRecord Waiting = FixtureApplicant("Nora Quill");
    Waiting.Waiting = NuvWait::VotedIn;
    Waiting.YesVotes = 2;
    Waiting.AbstainVotes = 1;
    Waiting.Voters[1] = "Wren Hall";
    Waiting.Voters[2] = "Ann Other";
    Waiting.Voters[3] = "Cy Third";
    Waiting.Comments[1] = "\x1b[1;37;40mWren Hall\x1b[0;37;40m (Y): fine";
    NuvRecord Stuffed = FixtureApplicant("Nora Quill");
    Stuffed.NoVotes = 4;
    Stuffed.Voters[1] = "Wren Hall";
    // Cleared as the door clears a field: its length, the bytes after it as
    // they were.
    NuvRecord Reopened = Waiting;
    NuvEncode(Reopened);
    NuvRecord ReopenedStuffed = Stuffed;
    NuvEncode(ReopenedStuffed);
    ReopenedStuffed.NoVotes = 0;
    ReopenedStuffed.Voters[1] = "";
    Reopened.Waiting = NuvWait::None;
    Reopened.YesVotes = Reopened.AbstainVotes = 0;
    Reopened.Voters[1] = Reopened.Voters[2] = Reopened.Voters[3] = "";
    Reopened.Comments[1] = "";
    struct Case {
        const char* What;
        NuvRecord Before;
        std::string Command;
        std::string Done;
        std::string Log;
        HostSide Host;
        std::optional<NuvRecord> After; // else only the flags below
        bool Validated = false, Nuked = false;
    } Cases[] = {
        {"--validate on an open case",
         FixtureApplicant("Nora Quill"),
         "--validate",
         "validated Nora Quill (0 YES, 0 NO, 0 ABSTAIN)",
         "Nora Quill VALIDATED by the sysop: 0 NO 0 YES",
         {.Level = 20, .Kept = true},
         std::nullopt,
         true,
         false},
        {"--vote-out on an open case",
         FixtureApplicant("Nora Quill"),
         "--vote-out",
         "voted out Nora Quill (0 YES, 0 NO, 0 ABSTAIN)",
         "Nora Quill DELETED   by the sysop: 0 NO 0 YES",
         {.Level = 1, .Deleted = true, .Erased = true, .Blacklisted = true},
         std::nullopt,
         false,
         true},
        {"--reopen a waiting case",
         Waiting,
         "--reopen",
         "reopened Nora Quill (2 YES, 0 NO, 1 ABSTAIN): votes cleared, open for voting again",
         "Nora Quill REOPENED by the sysop, votes cleared: 0 NO 2 YES",
         {},
         Reopened},
        {"--reopen a case of more votes than voters",
         Stuffed,
         "--reopen",
         "reopened Nora Quill (0 YES, 4 NO, 0 ABSTAIN): votes cleared, open for voting again",
         "Nora Quill REOPENED by the sysop, votes cleared: 4 NO 0 YES",
         {},
         ReopenedStuffed},
        {"--close a waiting case",
         Waiting,
         "--close",
         "closed Nora Quill (2 YES, 0 NO, 1 ABSTAIN): the host's records left as they are",
         "Nora Quill CLOSED by the sysop: 0 NO 2 YES",
         {},
         std::nullopt},
    };
    for (const Case& K : Cases) {
        SCOPED_TRACE(K.What);
        TempDir Dir;
        FixtureBbs B = FixtureDefault(Dir.Path());
        Prepare(B, false);
        B.Applicants[0] = K.Before;
        FixtureWrite(B);
        DetachedResult R = Sysop(B, K.Command, "Nora Quill");
        EXPECT_EQ(R.ExitCode, 0) << R.Err;
        EXPECT_EQ(R.Out, K.Done + "\n");
        EXPECT_EQ(FixtureLogMessages(B), std::vector<std::string>{K.Log});
        ExpectHost(B, K.Host);
        const NuvRecord Now = FixtureReadApplicants(B).at(0);
        if (K.After) {
            EXPECT_EQ(NuvDifference(Now, *K.After), "");
        } else {
            EXPECT_EQ(Now.Validated, K.Validated);
            EXPECT_EQ(Now.Nuked, K.Nuked);
            EXPECT_TRUE(Now.Closed);
            EXPECT_EQ(Now.Waiting, NuvWait::None);
        }
    }
}

// A name the NUV file holds in code page 437, typed as quorix-nuv shows it
// at a UTF-8 terminal: the same case, and the line says it in UTF-8. In
// the C locale the UTF-8 bytes name no case.
TEST(E2eSysop, ANameTypedInUtf8IsTheCaseTheCodePageHolds) {
    TempDir Dir;
    FixtureBbs B = FixtureDefault(Dir.Path());
    Prepare(B, false);
    B.Applicants[0] = FixtureApplicant("J\x94rg Berg");
    FixtureWrite(B);
    const std::string Typed = "J\xc3\xb6rg Berg";
    DetachedResult C = RunDetached({QUORIX_BINARY, {"--close", Typed}, B.Root, {{"LC_ALL", "C"}}});
    EXPECT_EQ(C.ExitCode, 1);
    EXPECT_FALSE(FixtureReadApplicants(B).at(0).Closed);
    // A character the code page lacks: no case, and the name said back as typed.
    const std::string Quoted = "J\xe2\x80\x9drg Berg";
    DetachedResult None =
        RunDetached({QUORIX_BINARY, {"--close", Quoted}, B.Root, {{"LC_ALL", "C.UTF-8"}}});
    EXPECT_EQ(None.ExitCode, 1);
    EXPECT_EQ(None.Err, "quorix: no case named \"" + Quoted + "\" is in the NUV file\n");
    DetachedResult R =
        RunDetached({QUORIX_BINARY, {"--close", Typed}, B.Root, {{"LC_ALL", "C.UTF-8"}}});
    EXPECT_EQ(R.ExitCode, 0) << R.Err;
    EXPECT_EQ(R.Out, "closed " + Typed +
                         " (0 YES, 0 NO, 0 ABSTAIN): the host's records left as "
                         "they are\n");
    EXPECT_TRUE(FixtureReadApplicants(B).at(0).Closed);
    EXPECT_EQ(FixtureLogMessages(B),
              std::vector<std::string>{"J\x94rg Berg CLOSED by the sysop: 0 NO 0 YES"});
}

// On ENiGMA½'s user database, the host and its groups named in QUORIX.INI:
// the sysop's word activates the waiting applicant with the groups, or
// disables him, as a vote's decision does.
TEST(E2eSysop, TheCommandsOnAnEnigmaBoard) {
    struct Case {
        const char* Command;
        int Status;
        std::vector<std::string> Groups;
        bool Blacklisted;
    } Cases[] = {
        {"--validate", 2, {"members", "users"}, false},
        {"--vote-out", 0, {}, true},
    };
    for (const Case& K : Cases) {
        SCOPED_TRACE(K.Command);
        TempDir Dir;
        FixtureBbs B = FixtureDefault(Dir.Path());
        Prepare(B, false);
        B.Users.clear();
        B.EnigmaUsers = std::vector<EnigmaFixtureUser>{
            {"Wren Hall", 2, {"users"}}, {"Nora Quill", 1, {}}, {"Ben Ash", 1, {}}};
        B.Applicants[0].Waiting = NuvWait::VotedIn;
        B.Applicants[0].YesVotes = 1;
        B.SettingsFile = "decide = sysop\nhost = " + FixtureHostSetting(B) +
                         "\nenigma_groups = users, members\n";
        FixtureWrite(B);
        DetachedResult R = Sysop(B, K.Command, "Nora Quill");
        EXPECT_EQ(R.ExitCode, 0) << R.Err;
        const std::string Db = FixtureEnigmaDatabase(B);
        EXPECT_EQ(EnigmaFixtureStatus(Db, "Nora Quill"), K.Status);
        EXPECT_EQ(EnigmaFixtureGroups(Db, "Nora Quill"), K.Groups);
        EXPECT_EQ(EnigmaFixtureStatus(Db, "Ben Ash"), 1);
        EXPECT_EQ(PathExists(B.DataDir + "BLAKLIST.TXT"), K.Blacklisted);
        EXPECT_TRUE(FixtureReadApplicants(B).at(0).Closed);
    }
}

// A name that is no case, or two; a command that does not fit the case:
// exit code 1, one line on standard error, and not a byte written.
TEST(E2eSysop, NoMatchOrTwoIsAnErrorAndNothingIsWritten) {
    NuvRecord Closed = FixtureApplicant("Nora Quill");
    Closed.Closed = true;
    NuvRecord Decided = FixtureApplicant("Nora Quill");
    Decided.Validated = true;
    struct Case {
        const char* What;
        std::vector<NuvRecord> Applicants;
        std::vector<std::string> Args;
        std::string Err;
        int Code = 1;
    } Cases[] = {
        {"no NUV file",
         {},
         {"--validate", "Nora Quill"},
         "quorix: no case named \"Nora Quill\" is in the NUV file\n"},
        {"no such name",
         {FixtureApplicant("Ben Ash")},
         {"--close", "Nora Quill"},
         "quorix: no case named \"Nora Quill\" is in the NUV file\n"},
        {"letter case counts",
         {FixtureApplicant("Nora Quill")},
         {"--validate", "nora quill"},
         "quorix: no case named \"nora quill\" is in the NUV file (letter case counts: Nora "
         "Quill)\n"},
        {"two cases",
         {FixtureApplicant("Nora Quill"), FixtureApplicant("Nora Quill")},
         {"--vote-out", "Nora Quill"},
         "quorix: 2 cases named \"Nora Quill\" (records 1 and 2): nothing done; quorix-nuv shows "
         "them\n"},
        {"a closed case only",
         {Closed},
         {"--reopen", "Nora Quill"},
         "quorix: no case named \"Nora Quill\" is in the NUV file\n"},
        {"decided already",
         {Decided},
         {"--vote-out", "Nora Quill"},
         "quorix: Nora Quill is validated, waiting for his callback already: nothing done\n"},
        {"reopen an open case",
         {FixtureApplicant("Nora Quill")},
         {"--reopen", "Nora Quill"},
         "quorix: Nora Quill is open, not set aside (waiting for the sysop, or more votes than "
         "voters): nothing done\n"},
        {"no name",
         {FixtureApplicant("Nora Quill")},
         {"--close"},
         "quorix: --close takes the name of a case (quorix --help lists the options)\n",
         2},
    };
    for (const Case& K : Cases) {
        SCOPED_TRACE(K.What);
        TempDir Dir;
        FixtureBbs B = FixtureDefault(Dir.Path());
        Prepare(B, false);
        B.Applicants = K.Applicants;
        FixtureWrite(B);
        RunDetached({QUORIX_BINARY, {"/M"}, B.Root, {}}); // the lock file and NUV file made
        if (K.Applicants.empty()) {
            fs::remove(B.DataDir + "quorix.DAT");
        }
        const std::map<std::string, std::string> Before = Files(B);
        DetachedResult R = RunDetached({QUORIX_BINARY, K.Args, B.Root, {}});
        EXPECT_EQ(R.ExitCode, K.Code);
        EXPECT_EQ(R.Out, "");
        EXPECT_EQ(R.Err, K.Err);
        EXPECT_EQ(Files(B), Before);
    }
}

// The sysop took Nora out of the user file by hand before his command: the
// case is closed as the maintenance pass closes it, but nothing validated or
// voted out is claimed: exit code 1, and the host's files untouched.
TEST(E2eSysop, AUserGoneFromTheHostIsNotReportedDone) {
    for (const char* Command : {"--validate", "--vote-out"}) {
        SCOPED_TRACE(Command);
        TempDir Dir;
        FixtureBbs B = FixtureDefault(Dir.Path());
        Prepare(B, false);
        std::erase_if(B.Users, [](const FixtureUser& U) { return U.Name == "Nora Quill"; });
        FixtureWrite(B);
        const std::string Users = ReadFileBytes(B.HostDataDir + "USERS.DAT");
        DetachedResult R = RunDetached({QUORIX_BINARY, {Command, "Nora Quill"}, B.Root, {}});
        EXPECT_EQ(R.ExitCode, 1);
        EXPECT_EQ(R.Out, "");
        EXPECT_EQ(R.Err,
                  std::string("quorix: Nora Quill is not in the host's user file: nothing ") +
                      (std::string(Command) == "--validate" ? "validated" : "voted out") +
                      ", the case is closed\n");
        EXPECT_TRUE(ReadFileBytes(B.HostDataDir + "USERS.DAT") == Users);
        EXPECT_TRUE(FixtureReadApplicants(B).at(0).Closed);
        EXPECT_FALSE(PathExists(B.DataDir + "BLAKLIST.TXT"));
    }
}

// The name may come as the words of it; the board may go back to the votes
// deciding: its waiting cases stay waiting for the sysop, the others are
// voted on as before, and quorix-nuv and --check read the file.
TEST(E2eSysop, BackToTheVotesDeciding) {
    DoorSession C;
    Prepare(C.Bbs, false);
    DoorSessionOnPty(C);
    VoteOnNora(C, 'y');
    ASSERT_EQ(FixtureReadApplicants(C.Bbs).at(0).Waiting, NuvWait::VotedIn);
    // Back to votes: Nora is not offered, Ben is and his vote decides him.
    DoorSession V;
    Prepare(V.Bbs, false);
    V.Bbs.SettingsFile = "decide = votes\n";
    V.Bbs.Applicants = FixtureReadApplicants(C.Bbs);
    V.Bbs.DataFiles.erase("NUVINTRO.ANS");
    V.Bbs.DataFiles["NUVINTRO.ANS"] = "Intro\r\n";
    DoorSessionOnPty(V);
    ASSERT_TRUE(DoorSessionStart(V, QUORIX_BINARY, "/V"));
    DoorSessionAt(V, Pause, "x");
    DoorSessionAt(V, "Next Ben Ash\r\nMore? ", "y");
    DoorSessionAt(V, Pause, "x");
    DoorSessionAt(V, "Vote " + Save, "y");
    DoorSessionAt(V, "Say " + Save, "n");
    DoorSessionAt(V, Pause, "x");
    DoorSessionAt(V, Pause, "x");
    DoorSessionAt(V, Ending, "x");
    EXPECT_EQ(PtyFinish(V.S, WaitMs).ExitCode, 1);
    const std::vector<NuvRecord> Records = FixtureReadApplicants(V.Bbs);
    EXPECT_EQ(Records.at(0).Waiting, NuvWait::VotedIn);
    EXPECT_TRUE(Records.at(1).Validated && Records.at(1).Closed);
    EXPECT_EQ(
        FixtureLogMessages(V.Bbs),
        std::vector<std::string>{"Ben Ash VALIDATED 0 NO 1 YES: WAITING FOR USER TO CALL BACK"});
    // The waiting case listed first, in the sysop's words.
    PtyResult Listed = PtyRunProgram(PtyCommand(QUORIX_NUV_TOOL, {}, V.Bbs.Root));
    EXPECT_EQ(Listed.ExitCode, 0);
    const std::size_t NoraAt = Listed.Output.find("Nora Quill");
    EXPECT_LT(NoraAt, Listed.Output.find("Ben Ash"));
    EXPECT_NE(Listed.Output.find("voted in, to sysop"), std::string::npos) << Listed.Output;
    EXPECT_NE(Listed.Output.find(", 1 waiting for the sysop"), std::string::npos) << Listed.Output;
    DetachedResult Check = RunDetached({QUORIX_BINARY, {"--check"}, V.Bbs.Root, {}});
    EXPECT_EQ(Check.ExitCode, 0) << Check.Out;
    EXPECT_NE(Check.Out.find("2 records: 1 open (1 waiting for the sysop), 0 decided"),
              std::string::npos)
        << Check.Out;
    // Still the sysop's to decide, the name given as its words.
    DetachedResult R =
        RunDetached({QUORIX_BINARY, {"--validate", "Nora", "Quill"}, V.Bbs.Root, {}});
    EXPECT_EQ(R.ExitCode, 0) << R.Err;
    EXPECT_EQ(R.Out, "validated Nora Quill (1 YES, 0 NO, 0 ABSTAIN)\n");
}

} // namespace
