// The door on a board whose users Synchronet keeps
// (QUORIX_HOST=synchronet:CTRL), through the real binary, on copies of the
// reference boards Synchronet's own user-base code wrote: what the door
// writes into user.tab, name.dat and node.dab is compared byte for byte
// with what Synchronet's user editor and del_user wrote on the same users
// (the fields that hold the time of the change against the door's own
// time), and every tree is checked as Synchronet reads it.
#include <gtest/gtest.h>

#include <chrono>
#include <ctime>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "call/ending.h"
#include "platform/os/files.h"
#include "store/synchronet_records.h"
#include "tests/support/door_session.h"
#include "tests/support/run_detached.h"
#include "tests/support/synchronet_board.h"

namespace {

constexpr int WaitMs = 15000;

const std::string Save = "\x1b[s";
// The door's own prompts: Synchronet's are not the door's to read.
const std::string Pause = "\r\n\r\n[Press any key]";
const std::string More = "Go on voting? (Y/n) ";

std::int64_t Now() {
    return static_cast<std::int64_t>(std::time(nullptr));
}

std::string Tree(const DoorSession& D) {
    return D.Bbs.SynchronetDir;
}

// The reference board From on Synchronet: Name calls on port 1; the NUV
// file holds Names, each with his answers. QUORIX.CFG's new-user level is
// main.ini's (5), its profile line quick-validation set 1; one vote
// decides.
void Prepare(DoorSession& D, const std::string& From, const std::string& Name,
             const std::vector<std::string>& Names, bool Wait = false) {
    FixtureBbs& B = D.Bbs;
    B.SynchronetFrom = SbbsReference(From);
    B.ChainLines = FixtureChainLines(Name, 1, 2400, 1);
    FixtureMarkerPrompts(B);
    B.ConfigLines[6] = "1";
    B.ConfigLines[7] = "1";
    B.ConfigLines[8] = "5";
    B.ConfigLines[9] = "1";
    B.ConfigLines[10] = Wait ? "Y" : "N";
    B.Screens["NUVMENU.ANS"] = "Next $\r\n";
    B.Screens["NUVVOTE.ANS"] = "] !@#\r\nVote &\r\nSay *\r\n";
    B.Screens["NUVcheck.ANS"] = "] !@\r\n";
    B.Screens["NUVINFO1.ANS"] = "Name: *\r\nCity: *\r\n";
    B.Screens["NUVINFO2.ANS"] = "N=* C=*";
    B.Screens["NUVLOGOF.ANS"] = "Go away\r\n";
    B.DataFiles = {{"NUVINTRO.ANS", "Intro\r\n"}, {"NUVFINAL.ANS", "Bye\r\n"}};
    B.Applicants.clear();
    for (const std::string& Applicant : Names) {
        NuvRecord R = FixtureApplicant(Applicant);
        B.Applicants.push_back(R);
        B.DataFiles[R.InfoFileName] = "Answers of " + Applicant + "\r\n";
    }
    D.Env = {{"QUORIX_HOST", FixtureHostSetting(B)}};
    DoorSessionOnPty(D);
}

bool Start(DoorSession& D, const std::string& Mode) {
    return DoorSessionStart(D, QUORIX_BINARY, Mode);
}

// One vote on the first applicant, then the caller stops.
void VoteOnFirst(DoorSession& D, char Letter) {
    DoorSessionAt(D, Pause, "x");
    DoorSessionAt(D, More, "y");
    DoorSessionAt(D, Pause, "x");
    DoorSessionAt(D, "Vote " + Save, std::string(1, Letter));
    DoorSessionAt(D, "Say " + Save, "n");
    DoorSessionAt(D, Pause, "x");
    if (D.Bbs.Applicants.size() > 1) {
        DoorSessionAt(D, More, "n");
    }
    DoorSessionAt(D, Pause, "x");
}

PtyResult RunMaintenance(const DoorSession& D) {
    PtyRun Run = PtyCommand(QUORIX_BINARY, {"/M"}, D.Bbs.Root);
    Run.Env = D.Env;
    return PtyRunProgram(Run);
}

void ExpectReadable(const DoorSession& D) {
    EXPECT_EQ(SbbsUserBaseFaults(Tree(D)), std::vector<std::string>{});
}

TEST(E2eSynchronet, AVoteAtAThresholdValidatesOrDeletesAsSynchronetDoes) {
    struct Case {
        const char* What;
        std::string From, Applicant;
        char Letter;
        bool Wait;
        std::string After; // the reference board the door's changes make
        std::string Log;
        bool Closed, Kept, Erased, Listed;
    };
    const Case Cases[] = {
        {"YES on a plain applicant", "board", "Alice Gray", 'y', false, "validate-alice",
         "Alice Gray VALIDATED 0 NO 1 YES: WAITING FOR USER TO CALL BACK", true, true, false,
         false},
        {"YES, waiting for the callback", "board", "Alice Gray", 'y', true, "validate-alice",
         "Alice Gray VALIDATED 0 NO 1 YES: WAITING FOR USER TO CALL BACK", false, false, false,
         false},
        {"YES on a running expiry", "board", "Cora Vance", 'y', false, "validate-cora",
         "Cora Vance VALIDATED 0 NO 1 YES: WAITING FOR USER TO CALL BACK", true, true, false,
         false},
        {"YES on an alias in other case and punctuation", "board", "ALICE-GRAY.", 'y', false,
         "validate-alice", "ALICE-GRAY. VALIDATED 0 NO 1 YES: WAITING FOR USER TO CALL BACK", true,
         true, false, false},
        {"YES on an applicant online on node 2", "online-alice-before", "Alice Gray", 'y', false,
         "online-alice", "Alice Gray VALIDATED 0 NO 1 YES: WAITING FOR USER TO CALL BACK", true,
         true, false, false},
        {"NO", "board", "Ben Stone", 'n', false, "delete-ben",
         "Ben Stone DELETED   1 NO 0 YES: WAITING FOR USER TO CALL BACK", true, false, true, true},
        {"NO, waiting for the callback", "board", "Ben Stone", 'n', true, "board",
         "Ben Stone DELETED   1 NO 0 YES: WAITING FOR USER TO CALL BACK", false, false, false,
         false},
    };
    for (const Case& K : Cases) {
        SCOPED_TRACE(K.What);
        DoorSession D;
        // A second applicant waits behind, untouched.
        Prepare(D, K.From, "Voter One",
                {K.Applicant, K.Applicant == "Ben Stone" ? "Alice Gray" : "Ben Stone"}, K.Wait);
        const std::int64_t From = Now();
        ASSERT_TRUE(Start(D, "/V"));
        VoteOnFirst(D, K.Letter);
        EXPECT_EQ(PtyFinish(D.S, WaitMs).ExitCode, 1);
        const std::int64_t To = Now();

        EXPECT_EQ(SbbsBoardDifference(Tree(D), SbbsReference(K.After), From, To), "");
        ExpectReadable(D);
        const NuvRecord R = FixtureReadApplicants(D.Bbs).at(0);
        EXPECT_EQ(R.Validated, K.Letter == 'y');
        EXPECT_EQ(R.Nuked, K.Letter == 'n');
        EXPECT_EQ(R.Closed, K.Closed);
        EXPECT_EQ(FixtureLogMessages(D.Bbs), std::vector<std::string>{K.Log});
        EXPECT_EQ(FileIsRegular(D.Bbs.KeepDir + R.InfoFileName), K.Kept);
        EXPECT_EQ(FileIsRegular(D.Bbs.DataDir + R.InfoFileName), !K.Kept && !K.Erased);
        EXPECT_EQ(PathExists(D.Bbs.DataDir + "BLAKLIST.TXT"), K.Listed);
        EXPECT_FALSE(PathExists(D.Bbs.DataDir + "QUORIX.JNL"));
        // Nothing else of Synchronet's is touched, and no Renegade file made.
        EXPECT_TRUE(ReadFileBytes(Tree(D) + "ctrl/main.ini") ==
                    ReadFileBytes(SbbsReference(K.From) + "ctrl/main.ini"));
        EXPECT_FALSE(PathExists(D.Bbs.HostDataDir + "USERS.DAT"));
    }
}

TEST(E2eSynchronet, TheBlacklistRefusalDeletesTheCallerAsDelUserDoes) {
    DoorSession D;
    Prepare(D, "board", "Ben Stone", {});
    D.Bbs.DataFiles["BLAKLIST.TXT"] = "Ben Stone\r\n";
    const std::int64_t From = Now();
    ASSERT_TRUE(Start(D, "/N"));
    DoorSessionAt(D, Pause, "x");
    EXPECT_EQ(PtyFinish(D.S, WaitMs).ExitCode, 1);
    EXPECT_EQ(DoorSessionCallerBytes(D), "Go away\r\n" + Pause + "Bye\r\n");
    EXPECT_EQ(
        FixtureLogMessages(D.Bbs),
        (std::vector<std::string>{"Ben Stone APPLIED", "Ben Stone DELETED was in the blacklist"}));
    EXPECT_EQ(SbbsBoardDifference(Tree(D), SbbsReference("delete-ben"), From, Now()), "");
    ExpectReadable(D);
}

TEST(E2eSynchronet, TheCallbackFinishesEitherOutcome) {
    for (bool VotedIn : {true, false}) {
        SCOPED_TRACE(VotedIn ? "voted in" : "voted out");
        DoorSession D;
        const std::string Name = VotedIn ? "Alice Gray" : "Ben Stone";
        // The validation was made at the vote; the deletion waits for him.
        Prepare(D, VotedIn ? "validate-alice" : "board", Name, {Name}, true);
        (VotedIn ? D.Bbs.Applicants[0].Validated : D.Bbs.Applicants[0].Nuked) = true;
        const std::string Answers = D.Bbs.Applicants[0].InfoFileName;
        const std::int64_t From = Now();
        ASSERT_TRUE(Start(D, "/C"));
        DoorSessionAt(D, Pause, "x");
        if (VotedIn) {
            DoorSessionAt(D, Pause, "x");
        }
        EXPECT_EQ(PtyFinish(D.S, WaitMs).ExitCode, 1);
        EXPECT_TRUE(FixtureReadApplicants(D.Bbs).at(0).Closed);
        EXPECT_EQ(SbbsBoardDifference(Tree(D),
                                      SbbsReference(VotedIn ? "validate-alice" : "delete-ben"),
                                      From, Now()),
                  "");
        ExpectReadable(D);
        EXPECT_EQ(FixtureLogMessages(D.Bbs),
                  std::vector<std::string>{Name + (VotedIn ? " CALLED BACK he is validated"
                                                           : " CALLED BACK he is NUKED")});
        EXPECT_EQ(FileIsRegular(D.Bbs.KeepDir + Answers), VotedIn);
        EXPECT_FALSE(FileIsRegular(D.Bbs.DataDir + Answers));
        EXPECT_EQ(PathExists(D.Bbs.DataDir + "BLAKLIST.TXT"), !VotedIn);
    }
}

// The sysop validated Alice with the user editor; Dee Gone was deleted and
// Eve Inact deactivated; Zed Nobody was never a user; Ben and Cora (under
// another spelling) still wait. Nothing of Synchronet's changes.
TEST(E2eSynchronet, MaintenanceReadsWhatTheSysopDidInSynchronet) {
    DoorSession D;
    Prepare(D, "validate-alice", "Sysop",
            {"Alice Gray", "Dee Gone", "Eve Inact", "Ben Stone", "cora VANCE!", "Zed Nobody"});
    FixtureWrite(D.Bbs);
    for (int Pass = 0; Pass < 2; ++Pass) {
        PtyResult R = RunMaintenance(D);
        EXPECT_EQ(R.ExitCode, 0) << R.Output;
    }
    EXPECT_EQ(SbbsBoardDifference(Tree(D), SbbsReference("validate-alice"), 0, 0), "");
    ExpectReadable(D);
    EXPECT_EQ(FixtureLogMessages(D.Bbs),
              (std::vector<std::string>{"Alice Gray VALIDATED by Sysop, removing from NUV",
                                        "Zed Nobody not in user file, removing from NUV"}));
    EXPECT_EQ(ReadFileBytes(D.Bbs.DataDir + "BLAKLIST.TXT"), "Dee Gone\r\nEve Inact\r\n");
    struct Want {
        bool Closed, Validated, Answers;
    };
    const std::map<std::string, Want> Wanted = {
        {"Alice Gray", {false, true, true}},   {"Dee Gone", {true, false, false}},
        {"Eve Inact", {true, false, false}},   {"Ben Stone", {false, false, true}},
        {"cora VANCE!", {false, false, true}}, {"Zed Nobody", {true, false, true}}};
    for (const NuvRecord& R : FixtureReadApplicants(D.Bbs)) {
        SCOPED_TRACE(R.Name);
        const Want& W = Wanted.at(R.Name);
        EXPECT_EQ(R.Closed, W.Closed);
        EXPECT_EQ(R.Validated, W.Validated);
        EXPECT_FALSE(R.Nuked);
        EXPECT_EQ(FileIsRegular(D.Bbs.DataDir + R.InfoFileName), W.Answers);
    }
}

// Another program holds Synchronet's lock the change needs, as its
// lockuserdat or putusername does: the door waits, then completes when the
// holder lets go, or stops with nothing written when it does not in time.
TEST(E2eSynchronet, SynchronetsLocksAreWaitedForThenGiveUpWithNothingWritten) {
    struct Case {
        const char* What;
        std::string Applicant;
        char Letter;
        std::string File;
        std::uint64_t Start, Length;
        bool LetGo;
        std::string After;
    };
    const Case Cases[] = {
        {"Alice's record, let go", "Alice Gray", 'y', "data/user/user.tab", 1000, 1000, true,
         "validate-alice"},
        {"Alice's record, held", "Alice Gray", 'y', "data/user/user.tab", 1000, 1000, false,
         "board"},
        {"name.dat whole, let go", "Ben Stone", 'n', "data/user/name.dat", 0, 0, true,
         "delete-ben"},
        {"name.dat whole, held", "Ben Stone", 'n', "data/user/name.dat", 0, 0, false, "board"},
    };
    for (const Case& K : Cases) {
        SCOPED_TRACE(K.What);
        DoorSession D;
        Prepare(D, "board", "Voter One",
                {K.Applicant, K.Applicant == "Ben Stone" ? "Alice Gray" : "Ben Stone"});
        D.Env.push_back({"QUORIX_HOST_LOCK_SECONDS", "1"});
        const std::int64_t From = Now();
        ASSERT_TRUE(Start(D, "/V"));
        const std::string Nuv = ReadFileBytes(D.Bbs.DataDir + "quorix.DAT");
        DoorSessionAt(D, Pause, "x");
        DoorSessionAt(D, More, "y");
        DoorSessionAt(D, Pause, "x");
        DoorSessionAt(D, "Vote " + Save, std::string(1, K.Letter));
        // The vote is stored once the comment is answered: the lock is
        // taken while the door waits for it.
        std::optional<SbbsLockHolder> Holder;
        Holder.emplace(Tree(D) + K.File, K.Start, K.Length, true);
        ASSERT_TRUE(Holder->Held());
        DoorSessionAt(D, "Say " + Save, "n");
        if (K.LetGo) {
            std::this_thread::sleep_for(std::chrono::milliseconds(300));
            EXPECT_EQ(SbbsBoardDifference(Tree(D), SbbsReference("board"), 0, 0), "");
            Holder.reset();
            DoorSessionAt(D, Pause, "x");
            DoorSessionAt(D, More, "n");
            DoorSessionAt(D, Pause, "x");
            EXPECT_EQ(PtyFinish(D.S, WaitMs).ExitCode, 1);
            EXPECT_EQ(FixtureLogMessages(D.Bbs).size(), 1u);
        } else {
            const PtyResult R = PtyFinish(D.S, WaitMs);
            EXPECT_EQ(R.ExitCode, 33) << R.Output;
            EXPECT_NE(R.Output.find("nothing was written"), std::string::npos) << R.Output;
            // The whole group stays unmade: the vote, the log line, the answers.
            EXPECT_TRUE(ReadFileBytes(D.Bbs.DataDir + "quorix.DAT") == Nuv);
            // Only the stop's own report.
            const std::vector<std::string> Log = FixtureLogMessages(D.Bbs);
            ASSERT_EQ(Log.size(), 1u);
            EXPECT_TRUE(Log[0].starts_with("Runtime error 33: ")) << Log[0];
            EXPECT_TRUE(FileIsRegular(D.Bbs.DataDir + D.Bbs.Applicants[0].InfoFileName));
            EXPECT_FALSE(PathExists(D.Bbs.DataDir + "QUORIX.JNL"));
        }
        EXPECT_EQ(SbbsBoardDifference(Tree(D), SbbsReference(K.After), From, Now()), "");
        ExpectReadable(D);
    }
}

// A user base of another layout is refused before anything is written.
TEST(E2eSynchronet, AUserBaseOfAnotherLayoutIsRefused) {
    struct Case {
        const char* What;
        std::string File;
        std::string Bytes; // appended
    };
    const Case Cases[] = {
        {"user.tab not of whole records", "data/user/user.tab", "x"},
        {"name.dat not of whole slots", "data/user/name.dat", "x"},
        {"node.dab not of whole node records", "ctrl/node.dab", "x"},
    };
    for (const Case& K : Cases) {
        SCOPED_TRACE(K.What);
        // The board copied from a reference board with the file lengthened.
        TempDir Source;
        std::filesystem::copy(SbbsReference("board"), Source.Path(),
                              std::filesystem::copy_options::recursive);
        const std::string Changed = Source.Path() + K.File;
        std::filesystem::permissions(Changed, std::filesystem::perms::owner_write,
                                     std::filesystem::perm_options::add);
        WriteFileBytes(Changed, ReadFileBytes(Changed) + K.Bytes);
        DoorSession D;
        Prepare(D, "board", "Voter One", {"Alice Gray"});
        D.Bbs.SynchronetFrom = Source.Path();
        FixtureWrite(D.Bbs);
        const std::string Path = Tree(D) + K.File;
        const std::string Before = ReadFileBytes(Path);
        const std::string Nuv = ReadFileBytes(D.Bbs.DataDir + "quorix.DAT");
        ASSERT_TRUE(DoorSessionStart(D, QUORIX_BINARY, "/V"));
        // The pass before the queue reads the users already, but for
        // node.dab, which only a change reads.
        PtyResult R;
        if (K.File == "ctrl/node.dab") {
            DoorSessionAt(D, Pause, "x");
            DoorSessionAt(D, More, "y");
            DoorSessionAt(D, Pause, "x");
            DoorSessionAt(D, "Vote " + Save, "y");
            DoorSessionAt(D, "Say " + Save, "n");
        }
        R = PtyFinish(D.S, WaitMs);
        EXPECT_EQ(R.ExitCode, 100) << R.Output;
        EXPECT_NE(R.Output.find("not as Synchronet writes it"), std::string::npos) << R.Output;
        EXPECT_TRUE(ReadFileBytes(Path) == Before);
        EXPECT_TRUE(ReadFileBytes(D.Bbs.DataDir + "quorix.DAT") == Nuv);
        EXPECT_TRUE(ReadFileBytes(Tree(D) + "data/user/user.tab") ==
                    ReadFileBytes(SbbsReference("board") + "data/user/user.tab") +
                        (K.File == "data/user/user.tab" ? K.Bytes : ""));
    }
}

// /N as Synchronet's new-user event runs it: the applicant's record is
// written, the node in NEWUSER status, the drop file DOOR32.SYS, the ctrl
// directory in SBBSCTRL. He becomes an applicant; nothing of Synchronet's
// changes, and no node is told to read him again.
TEST(E2eSynchronet, TheNewUserEventMakesAnApplicantAndLeavesSynchronetAsItIs) {
    DoorSession D;
    Prepare(D, "board", "Ben Stone", {});
    D.Bbs.ChainLines.clear();
    D.Bbs.Door32Lines = {"2",  "-1",        "38400",     "Synchronet BBS 3.20",
                         "3",  "Ben Stone", "Ben Stone", "5",
                         "60", "1",         "1"};
    D.Env = {{"QUORIX_HOST", "synchronet:"}, {"SBBSCTRL", FixtureSynchronetCtrl(D.Bbs)}};
    FixtureWrite(D.Bbs);
    // Node 1 signs him up.
    std::string Nodes = ReadFileBytes(Tree(D) + "ctrl/node.dab");
    Nodes[0] = 2;
    const std::string Ctrl = FixtureSynchronetCtrl(D.Bbs);
    ASSERT_TRUE(Start(D, "/N"));
    WriteFileBytes(Ctrl + "node.dab", Nodes);
    DoorSessionAt(D, "City: " + Save, "Leeds\r");
    DoorSessionAt(D, Pause, "x");
    DoorSessionAt(D, Pause, "x");
    EXPECT_EQ(PtyFinish(D.S, WaitMs).ExitCode, 0);
    const std::vector<NuvRecord> Nuv = FixtureReadApplicants(D.Bbs);
    ASSERT_EQ(Nuv.size(), 1u);
    EXPECT_EQ(Nuv[0].Name, "Ben Stone");
    EXPECT_FALSE(Nuv[0].Closed || Nuv[0].Validated || Nuv[0].Nuked);
    EXPECT_EQ(FixtureLogMessages(D.Bbs), std::vector<std::string>{"Ben Stone APPLIED"});
    EXPECT_TRUE(ReadFileBytes(Ctrl + "node.dab") == Nodes);
    ExpectReadable(D);
    EXPECT_TRUE(ReadFileBytes(Tree(D) + "data/user/user.tab") ==
                ReadFileBytes(SbbsReference("board") + "data/user/user.tab"));
    // The next passes find him still waiting at the new-user level.
    EXPECT_EQ(RunMaintenance(D).ExitCode, 0);
    EXPECT_FALSE(FixtureReadApplicants(D.Bbs).at(0).Closed);
}

// The README's script for Synchronet, as a sysop copies it, with the
// board's directory and the door put in: /V from a node's DOOR32.SYS that
// --drop names, the ctrl directory from SBBSCTRL, and the nightly /M.
TEST(E2eSynchronet, TheReadmesScriptRunsTheDoorOnSynchronet) {
    const std::string Readme = ReadFileBytes(std::string(QUORIX_SOURCE_DIR) + "/README.md");
    const std::size_t From = Readme.find("#!/bin/sh\n# /bbs/quorix/quorix-sbbs");
    ASSERT_NE(From, std::string::npos);
    std::string Script = Readme.substr(From, Readme.find("```", From) - From);
    DoorSession D;
    Prepare(D, "board", "Voter One", {"Alice Gray", "Ben Stone"});
    for (const auto& [Was, Now] : std::vector<std::pair<std::string, std::string>>{
             {"/usr/local/bin/quorix", QUORIX_BINARY}, {"/bbs/quorix", D.Bbs.Root}}) {
        for (std::size_t At; (At = Script.find(Was)) != std::string::npos;) {
            Script.replace(At, Was.size(), Now);
        }
    }
    D.Bbs.ChainLines.clear();
    D.Bbs.ConfigLines[5] = "unused/";
    FixtureWrite(D.Bbs);
    const std::string Node = D.Bbs.Root + "node1/";
    std::filesystem::create_directories(Node);
    WriteFileBytes(Node + "DOOR32.SYS",
                   FixtureCrLf({"0", "0", "0", "Synchronet BBS 3.20", "1", "Voter One", "Voter One",
                                "50", "60", "1", "1"}));
    WriteFileBytes(D.Bbs.Root + "quorix-sbbs", Script);
    const std::vector<std::pair<std::string, std::string>> Env = {
        {"SBBSCTRL", FixtureSynchronetCtrl(D.Bbs)}};

    const std::int64_t Start = Now();
    PtyRun Run = PtyCommand("/bin/sh", {D.Bbs.Root + "quorix-sbbs", "--drop", Node, "/V"},
                            D.Bbs.Root + "node1/");
    Run.Env = Env;
    ASSERT_TRUE(PtyStart(D.S, Run));
    D.Caller = -1;
    VoteOnFirst(D, 'y');
    EXPECT_EQ(PtyFinish(D.S, WaitMs).ExitCode, 1);
    EXPECT_EQ(SbbsBoardDifference(Tree(D), SbbsReference("validate-alice"), Start, Now()), "");
    ExpectReadable(D);

    PtyRun Pass = PtyCommand("/bin/sh", {D.Bbs.Root + "quorix-sbbs", "/M"}, "/");
    Pass.Env = Env;
    const PtyResult R = PtyRunProgram(Pass);
    EXPECT_EQ(R.ExitCode, 0) << R.Output;
    EXPECT_EQ(
        FixtureLogMessages(D.Bbs),
        std::vector<std::string>{"Alice Gray VALIDATED 0 NO 1 YES: WAITING FOR USER TO CALL BACK"});
}

// A record the validation would push past its 999 bytes (its padding all
// but used by a long note) is refused before anything is written.
TEST(E2eSynchronet, ARecordThatWouldNotFitIsRefused) {
    TempDir Source;
    std::filesystem::copy(SbbsReference("board"), Source.Path(),
                          std::filesystem::copy_options::recursive);
    const std::string Tab = Source.Path() + "data/user/user.tab";
    std::filesystem::permissions(Tab, std::filesystem::perms::owner_write,
                                 std::filesystem::perm_options::add);
    std::string Users = ReadFileBytes(Tab);
    SbbsRecord Alice;
    ASSERT_TRUE(SbbsDecode(Users.substr(1000, 1000), Alice));
    std::size_t Used = 0;
    for (const std::string& F : Alice.Fields) {
        Used += F.size() + 1;
    }
    Alice.Fields[4] = std::string(SbbsRecordText - Used - 10, 'n'); // 10 bytes of padding left
    Users.replace(1000, 1000, SbbsEncode(Alice).value());
    WriteFileBytes(Tab, Users);

    DoorSession D;
    Prepare(D, "board", "Voter One", {"Alice Gray", "Ben Stone"});
    D.Bbs.SynchronetFrom = Source.Path();
    ASSERT_TRUE(Start(D, "/V"));
    const std::string Nuv = ReadFileBytes(D.Bbs.DataDir + "quorix.DAT");
    DoorSessionAt(D, Pause, "x");
    DoorSessionAt(D, More, "y");
    DoorSessionAt(D, Pause, "x");
    DoorSessionAt(D, "Vote " + Save, "y");
    DoorSessionAt(D, "Say " + Save, "n");
    const PtyResult R = PtyFinish(D.S, WaitMs);
    EXPECT_EQ(R.ExitCode, 101) << R.Output;
    EXPECT_NE(R.Output.find("would not fit in 999 bytes changed; nothing was written"),
              std::string::npos)
        << R.Output;
    EXPECT_TRUE(ReadFileBytes(Tree(D) + "data/user/user.tab") == Users);
    EXPECT_TRUE(ReadFileBytes(D.Bbs.DataDir + "quorix.DAT") == Nuv);
    ExpectReadable(D);
}

// The sysop's word on a case goes through the same decisions: on
// Synchronet, --validate quick-validates and --vote-out deletes as
// Synchronet's own tools do.
TEST(E2eSynchronet, TheSysopsCommandsActOnSynchronetsUsers) {
    struct Case {
        const char* Command;
        std::string Name, After;
    };
    const Case Cases[] = {{"--validate", "Alice Gray", "validate-alice"},
                          {"--vote-out", "Ben Stone", "delete-ben"}};
    for (const Case& K : Cases) {
        SCOPED_TRACE(K.Command);
        DoorSession D;
        Prepare(D, "board", "Sysop", {"Alice Gray", "Ben Stone"});
        FixtureWrite(D.Bbs);
        const std::int64_t From = Now();
        std::vector<std::pair<std::string, std::string>> Env = D.Env;
        const DetachedResult R = RunDetached({QUORIX_BINARY, {K.Command, K.Name}, D.Bbs.Root, Env});
        EXPECT_EQ(R.ExitCode, 0) << R.Out << R.Err;
        EXPECT_EQ(SbbsBoardDifference(Tree(D), SbbsReference(K.After), From, Now()), "");
        ExpectReadable(D);
    }
}

} // namespace
