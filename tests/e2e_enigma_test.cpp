// The door on a board whose users ENiGMA½ keeps (QUORIX_HOST=enigma:DIR),
// through the real binary: every mode reads and changes the users in the
// database ENiGMA½'s schema makes, and nothing else in it; the Renegade
// host files are not there at all, so a read of one would stop the door.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

#include "call/ending.h"
#include "platform/os/files.h"
#include "store/enigma_users.h"
#include "tests/support/door_session.h"
#include "tests/support/enigma_board.h"
#include "tests/support/run_detached.h"
#include "tests/support/tcp_pair.h"

namespace {

constexpr int WaitMs = 15000;

// The door saves the cursor before it fills in a field, so a wait for a label plus this sequence
// ends only when the door has reached that field.
const std::string Save = "\x1b[s";
// The door's own prompts: the board has no STRING.DAT.
const std::string Pause = "\r\n\r\n[Press any key]";
const std::string More = "Go on voting? (Y/n) ";
// The last bytes of a normal ending: the NUVFINAL.ANS text that Prepare sets, both halves of the
// credit and one more pause.
const std::string Ending =
    "Bye\r\n" + std::string(CreditFirstHalf) + std::string(CreditSecondHalf) + Pause;

// Newcomers join "newusers" at sign-up and are logged on at once; members
// are in the board's groups ("users, members" here).
const std::vector<EnigmaFixtureUser> Users = {
    {"sysop", 2, {"members", "sysops", "users"}},
    {"Wren Hall", 2, {"members", "users"}},
    {"Nora Quill", 2, {"newusers"}},
    {"Ben Ash", 2, {"newusers"}},
};

// DOOR32.SYS as ENiGMA½ writes it, with no socket handle for a door on its
// standard I/O or its own port.
std::vector<std::string> EnigmaDoor32(const std::string& Name) {
    return {"2", "-1", "38400", "ENiGMA 0.5.0", "5", Name, Name, "10", "60", "1", "1"};
}

std::string Database(const DoorSession& D) {
    return FixtureEnigmaDatabase(D.Bbs);
}

// The board on ENiGMA½: Name calls on port 1; Nora Quill and Ben Ash,
// active but in none of the groups, wait in limbo.
void Prepare(DoorSession& D, const std::string& Name) {
    FixtureBbs& B = D.Bbs;
    B.ChainLines = FixtureChainLines(Name, 3, 2400, 1);
    FixtureMarkerPrompts(B);
    B.EnigmaUsers = Users;
    B.Screens["NUVMENU.ANS"] = "Next $\r\n";
    B.Screens["NUVVOTE.ANS"] = "] !@#\r\nVote &\r\nSay *\r\n";
    B.Screens["NUVcheck.ANS"] = "] !@\r\n";
    B.Screens["NUVINFO1.ANS"] = "Name: *\r\nCity: *\r\n";
    B.Screens["NUVINFO2.ANS"] = "N=* C=*";
    B.Screens["NUVLOGOF.ANS"] = "Go away\r\n";
    B.DataFiles = {{"NUVINTRO.ANS", "Intro\r\n"},
                   {"NUVFINAL.ANS", "Bye\r\n"},
                   {"NORA_QUI.USR", "Answers of Nora\r\n"},
                   {"BEN_ASH.USR", "Answers of Ben\r\n"}};
    B.Applicants = {FixtureApplicant("Nora Quill"), FixtureApplicant("Ben Ash")};
    // QUORIX_HOST has to stay the first entry, because the last test replaces its value through
    // D.Env[0]. The space after the comma in the group list is deliberate input: the groups
    // expected later are "users" and "members" without it.
    D.Env = {{"QUORIX_HOST", FixtureHostSetting(B)}, {"QUORIX_ENIGMA_GROUPS", "users, members"}};
    DoorSessionOnPty(D);
}

bool Start(DoorSession& D, const std::string& Mode) {
    return DoorSessionStart(D, QUORIX_BINARY, Mode);
}

// The database as the fixture made it, with Id's status set to Status and
// the groups added.
std::string DumpWith(int Id, int Status, const std::vector<std::string>& Groups = {}) {
    TempDir Dir;
    std::vector<EnigmaFixtureUser> Changed = Users;
    // Ids start at 1 and the vector at 0, so DumpWith(3, 0) changes Changed[2], Nora Quill. Users
    // itself is never altered, as Changed is a copy.
    Changed[static_cast<std::size_t>(Id - 1)].Status = Status;
    for (const std::string& G : Groups) {
        Changed[static_cast<std::size_t>(Id - 1)].Groups.push_back(G);
    }
    // The expected state is built by the fixture's own writer in a separate directory and dumped
    // the same way as the board's database, so any other change the door made would show as a
    // difference.
    EnigmaFixtureWrite(Dir / "user.sqlite3", Changed);
    return EnigmaFixtureDump(Dir / "user.sqlite3");
}

std::string Untouched() {
    // User 1, the sysop, already has status 2, so this sets what is there and gives the dump of
    // the unchanged list.
    return DumpWith(1, 2);
}

// /M through the real binary, with the board's environment.
PtyResult RunMaintenance(const DoorSession& D) {
    // This writes no fixture files, so the board must already be on disk. That lets a test run it
    // again and again on what an earlier run left.
    PtyRun Run = PtyCommand(QUORIX_BINARY, {"/M"}, D.Bbs.Root);
    Run.Env = D.Env;
    return PtyRunProgram(Run);
}

// A newcomer is logged on at once, in ENiGMA½'s group for newcomers.
TEST(E2eEnigma, AnActiveNewcomerAppliesAndStaysInLimbo) {
    DoorSession D;
    Prepare(D, "Newt Bright");
    D.Bbs.EnigmaUsers->push_back({"Newt Bright", 2, {"newusers"}});
    D.Bbs.Applicants.clear();
    D.Bbs.ChainLines.clear();
    D.Bbs.Door32Lines = EnigmaDoor32("Newt Bright");
    const std::string Before = [&] {
        FixtureWrite(D.Bbs);
        return EnigmaFixtureDump(Database(D));
    }();
    ASSERT_TRUE(Start(D, "/N"));
    DoorSessionAt(D, "City: " + Save, "Leeds\r");
    DoorSessionAt(D, Pause, "x");
    DoorSessionAt(D, Pause, "x");
    EXPECT_EQ(PtyFinish(D.S, WaitMs).ExitCode, 0);
    ASSERT_EQ(FixtureReadApplicants(D.Bbs).size(), 1u);

    // The next passes find him still waiting: no line, his case open.
    for (int Pass = 0; Pass < 2; ++Pass) {
        EXPECT_EQ(RunMaintenance(D).ExitCode, 0);
    }
    const NuvRecord Newt = FixtureReadApplicants(D.Bbs).at(0);
    EXPECT_EQ(Newt.Name, "Newt Bright");
    EXPECT_FALSE(Newt.Closed || Newt.Validated || Newt.Nuked);
    EXPECT_EQ(FixtureLogMessages(D.Bbs), std::vector<std::string>{"Newt Bright APPLIED"});
    EXPECT_EQ(EnigmaFixtureDump(Database(D)), Before);
    for (const char* Host : {"USERS.DAT", "USERS.IDX", "STRING.DAT"}) {
        EXPECT_FALSE(PathExists(D.Bbs.HostDataDir + Host)) << Host;
    }
}

// The refused caller is disabled, also when another writer holds the
// database for a moment as he is refused: the change waits for it. On a
// socket door the door then ends the connection, as a modem hang-up would:
// ENiGMA½ takes no notice of the exit code.
TEST(E2eEnigma, TheBlacklistRefusalDisablesTheCallerAndHangsUpASocket) {
    struct Case {
        const char* What;
        bool Held, Socket;
    };
    const Case Cases[] = {
        {"the database free", false, false},
        {"the database held by another writer", true, false},
        {"a socket door", false, true},
    };
    for (const Case& K : Cases) {
        SCOPED_TRACE(K.What);
        DoorSession D;
        Prepare(D, "Nora Quill");
        D.Bbs.DataFiles["BLAKLIST.TXT"] = "Nora Quill\r\n";
        int Listener = -1;
        if (K.Socket) {
            int Port = 0;
            Listener = TcpLoopbackListener(TcpFamily::V4, Port);
            ASSERT_GE(Listener, 0);
            D.Bbs.ChainLines.clear();
            D.Bbs.Door32Lines = EnigmaDoor32("Nora Quill");
            D.Caller = -1;
            D.Env.push_back(
                {"QUORIX_COM1",
                 PortSetting(DoorCallBackEnd, "connect:127.0.0.1:" + std::to_string(Port))});
        }
        ASSERT_TRUE(Start(D, "/N"));
        if (K.Socket) {
            const int Accepted = TcpAcceptWithin(Listener, WaitMs);
            ::close(Listener);
            ASSERT_GE(Accepted, 0) << "the door never connected";
            D.Caller = PtyWatchFd(D.S, Accepted);
        }
        std::optional<EnigmaFixtureWriter> Writer;
        if (K.Held) {
            Writer.emplace(Database(D));
        }
        DoorSessionAt(D, Pause, "x");
        if (K.Held) {
            std::this_thread::sleep_for(std::chrono::milliseconds(700));
            EXPECT_EQ(EnigmaFixtureStatus(Database(D), "Nora Quill"), 2);
            Writer->Release();
        }
        EXPECT_EQ(PtyFinish(D.S, WaitMs).ExitCode, 1);
        EXPECT_EQ(DoorSessionCallerBytes(D), "Go away\r\n" + Pause + "Bye\r\n");
        if (K.Socket) {
            EXPECT_TRUE(D.S.Lines[static_cast<std::size_t>(D.Caller)].Ended);
        }
        EXPECT_EQ(FixtureLogMessages(D.Bbs),
                  (std::vector<std::string>{"Nora Quill APPLIED",
                                            "Nora Quill DELETED was in the blacklist"}));
        EXPECT_EQ(EnigmaFixtureDump(Database(D)), DumpWith(3, 0));
        EXPECT_EQ(ReadFileBytes(D.Bbs.DataDir + "BLAKLIST.TXT"), "Nora Quill\r\n");
    }
}

// /N by a caller who is no applicant stores nothing: a member is told so;
// one the database does not know (a door run before ENiGMA½ logged him on)
// stops the door, naming him.
TEST(E2eEnigma, ApplyingNeedsAnApplicant) {
    {
        DoorSession D;
        Prepare(D, "wren hall");
        FixtureWrite(D.Bbs);
        const std::string Before = EnigmaFixtureDump(Database(D));
        ASSERT_TRUE(Start(D, "/N"));
        DoorSessionAt(D, Pause, "x");
        EXPECT_EQ(PtyFinish(D.S, WaitMs).ExitCode, 0);
        EXPECT_EQ(DoorSessionCallerBytes(D),
                  "\r\nYou are a member of this board already: there is nothing to apply "
                  "for.\r\n" +
                      Pause);
        EXPECT_EQ(FixtureLogMessages(D.Bbs),
                  (std::vector<std::string>{
                      "wren hall APPLIED", "wren hall is a member already, nothing to apply for"}));
        EXPECT_EQ(EnigmaFixtureDump(Database(D)), Before);
        EXPECT_EQ(FixtureReadApplicants(D.Bbs).size(), 2u);
        EXPECT_FALSE(PathExists(D.Bbs.DataDir + "WREN_HAL.USR"));
        EXPECT_FALSE(PathExists(D.Bbs.DataDir + "wren_hal.USR"));
    }
    {
        DoorSession D;
        Prepare(D, "user0");
        FixtureWrite(D.Bbs);
        const std::string Before = EnigmaFixtureDump(Database(D));
        ASSERT_TRUE(Start(D, "/N"));
        PtyResult R = PtyFinish(D.S, WaitMs);
        EXPECT_EQ(R.ExitCode, 100);
        EXPECT_NE(R.Output.find("user0 is not a user"), std::string::npos) << R.Output;
        EXPECT_EQ(DoorSessionCallerBytes(D), "");
        EXPECT_EQ(EnigmaFixtureDump(Database(D)), Before);
        EXPECT_EQ(FixtureReadApplicants(D.Bbs).size(), 2u);
        EXPECT_FALSE(PathExists(D.Bbs.DataDir + "user0.USR"));
    }
}

// YES adds the groups (and makes an applicant from a board that once had
// requireActivation active); NO disables him, his groups as they were. A
// lock is ENiGMA½'s own, and it gives the account its status back itself.
TEST(E2eEnigma, AVoteAtAThresholdAddsTheGroupsOrDisablesTheApplicant) {
    struct Case {
        const char* What;
        char Letter;
        bool Wait;
        int Status; // Nora's account_status before
        std::string Dump;
        std::string Log;
        bool Validated, Nuked, Closed, Kept, Erased, Listed;
    };
    const std::string Voted = "Nora Quill VALIDATED 0 NO 1 YES: WAITING FOR USER TO CALL BACK";
    const std::string Out = "Nora Quill DELETED   1 NO 0 YES: WAITING FOR USER TO CALL BACK";
    const Case Cases[] = {
        {"YES", 'y', false, 2, DumpWith(3, 2, {"members", "users"}), Voted, true, false, true, true,
         false, false},
        {"YES, waiting for the callback", 'y', true, 2, DumpWith(3, 2, {"members", "users"}), Voted,
         true, false, false, false, false, false},
        {"YES for an inactive applicant", 'y', false, 1, DumpWith(3, 2, {"members", "users"}),
         Voted, true, false, true, true, false, false},
        {"YES for an applicant ENiGMA has locked: he stays locked", 'y', false, 3,
         DumpWith(3, 3, {"members", "users"}), Voted, true, false, true, true, false, false},
        {"NO", 'n', false, 2, DumpWith(3, 0), Out, false, true, true, false, true, true},
        {"NO for an inactive applicant", 'n', false, 1, DumpWith(3, 0), Out, false, true, true,
         false, true, true},
        {"NO, waiting for the callback", 'n', true, 2, Untouched(), Out, false, true, false, false,
         false, false},
    };
    for (const Case& K : Cases) {
        SCOPED_TRACE(K.What);
        DoorSession D;
        Prepare(D, "Wren Hall");
        (*D.Bbs.EnigmaUsers)[2].Status = K.Status;
        D.Bbs.ConfigLines[6] = "1";
        D.Bbs.ConfigLines[7] = "1";
        D.Bbs.ConfigLines[10] = K.Wait ? "Y" : "N";
        ASSERT_TRUE(Start(D, "/V"));
        DoorSessionAt(D, Pause, "x");
        DoorSessionAt(D, More, "y");
        DoorSessionAt(D, Pause, "x");
        DoorSessionAt(D, "Vote " + Save, std::string(1, K.Letter));
        DoorSessionAt(D, "Say " + Save, "n");
        DoorSessionAt(D, Pause, "x");
        DoorSessionAt(D, More, "n");
        DoorSessionAt(D, Pause, "x");
        EXPECT_EQ(PtyFinish(D.S, WaitMs).ExitCode, 1);
        EXPECT_TRUE(DoorSessionCallerBytes(D).ends_with("Next Ben Ash\r\n" + More + Ending));

        // Nora's status and groups, and nothing else in the database.
        EXPECT_EQ(EnigmaFixtureDump(Database(D)), K.Dump);
        const NuvRecord Nora = FixtureReadApplicants(D.Bbs).at(0);
        EXPECT_EQ(Nora.Validated, K.Validated);
        EXPECT_EQ(Nora.Nuked, K.Nuked);
        EXPECT_EQ(Nora.Closed, K.Closed);
        EXPECT_EQ(FixtureLogMessages(D.Bbs), std::vector<std::string>{K.Log});
        EXPECT_EQ(FileIsRegular(D.Bbs.KeepDir + "NORA_QUI.USR"), K.Kept);
        EXPECT_EQ(FileIsRegular(D.Bbs.DataDir + "NORA_QUI.USR"), !K.Kept && !K.Erased);
        EXPECT_EQ(PathExists(D.Bbs.DataDir + "BLAKLIST.TXT"), K.Listed);
        EXPECT_FALSE(PathExists(D.Bbs.DataDir + "QUORIX.JNL"));
    }
}

// A deciding YES while another writer holds the database for over a second:
// the door waits for it, tells the caller why his line is quiet, and the
// decision and its log line are made once the database is free.
TEST(E2eEnigma, ADecisionWaitsForTheDatabaseTellingTheCaller) {
    DoorSession D;
    Prepare(D, "Wren Hall");
    D.Bbs.ConfigLines[6] = "1";
    ASSERT_TRUE(Start(D, "/V"));
    DoorSessionAt(D, Pause, "x");
    DoorSessionAt(D, More, "y");
    DoorSessionAt(D, Pause, "x");
    DoorSessionAt(D, "Vote " + Save, "y");
    std::optional<EnigmaFixtureWriter> Writer;
    Writer.emplace(Database(D));
    DoorSessionAt(D, "Say " + Save, "n");
    ASSERT_TRUE(PtyWaitForOn(D.S, D.Caller, std::string(EnigmaBusyText), WaitMs));
    // Not decided yet, nor logged.
    EXPECT_EQ(EnigmaFixtureGroups(Database(D), "Nora Quill"), std::vector<std::string>{"newusers"});
    EXPECT_TRUE(FixtureLogMessages(D.Bbs).empty());
    Writer->Release();
    DoorSessionAt(D, Pause, "x");
    DoorSessionAt(D, More, "n");
    DoorSessionAt(D, Pause, "x");
    EXPECT_EQ(PtyFinish(D.S, WaitMs).ExitCode, 1);
    EXPECT_EQ(EnigmaFixtureStatus(Database(D), "Nora Quill"), 2);
    EXPECT_EQ(EnigmaFixtureGroups(Database(D), "Nora Quill"),
              (std::vector<std::string>{"members", "newusers", "users"}));
    EXPECT_EQ(
        FixtureLogMessages(D.Bbs),
        std::vector<std::string>{"Nora Quill VALIDATED 0 NO 1 YES: WAITING FOR USER TO CALL BACK"});
    EXPECT_FALSE(PathExists(D.Bbs.DataDir + "QUORIX.JNL"));
}

TEST(E2eEnigma, TheCallbackFinishesEitherOutcome) {
    for (bool VotedIn : {true, false}) {
        SCOPED_TRACE(VotedIn ? "voted in" : "voted out");
        DoorSession D;
        Prepare(D, "Nora Quill");
        // The validation was made at the vote; the deletion waits for him.
        if (VotedIn) {
            (*D.Bbs.EnigmaUsers)[2].Groups = {"members", "newusers", "users"};
        }
        (VotedIn ? D.Bbs.Applicants[0].Validated : D.Bbs.Applicants[0].Nuked) = true;
        FixtureWrite(D.Bbs);
        const std::string Before = EnigmaFixtureDump(Database(D));
        ASSERT_TRUE(Start(D, "/C"));
        DoorSessionAt(D, Pause, "x");
        if (VotedIn) {
            DoorSessionAt(D, Pause, "x");
        }
        PtyResult R = PtyFinish(D.S, WaitMs);
        EXPECT_EQ(R.ExitCode, 1);
        EXPECT_TRUE(FixtureReadApplicants(D.Bbs).at(0).Closed);
        if (VotedIn) {
            EXPECT_EQ(EnigmaFixtureDump(Database(D)), Before);
            EXPECT_EQ(FixtureLogMessages(D.Bbs),
                      std::vector<std::string>{"Nora Quill CALLED BACK he is validated"});
            EXPECT_TRUE(FileIsRegular(D.Bbs.KeepDir + "NORA_QUI.USR"));
            EXPECT_TRUE(DoorSessionCallerBytes(D).ends_with("P6" + Pause + Ending));
        } else {
            EXPECT_EQ(EnigmaFixtureDump(Database(D)), DumpWith(3, 0));
            EXPECT_EQ(FixtureLogMessages(D.Bbs),
                      std::vector<std::string>{"Nora Quill CALLED BACK he is NUKED"});
            EXPECT_FALSE(FileIsRegular(D.Bbs.DataDir + "NORA_QUI.USR"));
            EXPECT_EQ(ReadFileBytes(D.Bbs.DataDir + "BLAKLIST.TXT"), "Nora Quill\r\n");
            EXPECT_TRUE(DoorSessionCallerBytes(D).ends_with("P5\n\r" + Pause));
        }
    }
}

// What the sysop, or ENiGMA½ itself, did to the applicants: put into the
// groups, validated; disabled or deleted, removed; locked after failed
// logons, which ENiGMA½ undoes by itself, nothing; inactive, or active and
// outside the groups, still waiting.
TEST(E2eEnigma, MaintenanceReadsWhatTheSysopDidInEnigma) {
    DoorSession D;
    FixtureBbs& B = D.Bbs;
    B.EnigmaUsers = std::vector<EnigmaFixtureUser>{
        {"Ann Member", 2, {"newusers", "users"}},
        {"Bob Disabled", 0, {"newusers"}},
        {"Cat Locked", 3, {"newusers"}},
        {"Eve Waiting", 1, {}},
        {"Fay Case", 2, {"users"}},
        {"Gil Case", 2, {"newusers"}},
        {"Hal None", -1},
        {"Ida Locked", 3, {"users"}},
    };
    // Dan Dale's row is gone: the sysop deleted him. The NUV file holds two
    // names in another case than ENiGMA½ spells them.
    std::vector<std::string> Names = {"Ann Member", "Bob Disabled", "Cat Locked",
                                      "Dan Dale",   "Eve Waiting",  "FAY CASE",
                                      "gil case",   "Hal None",     "Ida Locked"};
    for (const std::string& Name : Names) {
        NuvRecord R = FixtureApplicant(Name);
        B.Applicants.push_back(R);
        B.DataFiles[R.InfoFileName] = Name + "'s answers\r\n";
    }
    D.Env = {{"QUORIX_HOST", FixtureHostSetting(B)}};
    FixtureWrite(B);
    const std::string Before = EnigmaFixtureDump(FixtureEnigmaDatabase(B));
    for (int Pass = 0; Pass < 2; ++Pass) {
        PtyResult R = RunMaintenance(D);
        EXPECT_EQ(R.ExitCode, 0) << R.Output;
    }
    EXPECT_EQ(EnigmaFixtureDump(FixtureEnigmaDatabase(B)), Before);
    EXPECT_EQ(FixtureLogMessages(B),
              (std::vector<std::string>{"Ann Member VALIDATED by Sysop, removing from NUV",
                                        "FAY CASE VALIDATED by Sysop, removing from NUV",
                                        "Ida Locked VALIDATED by Sysop, removing from NUV"}));
    EXPECT_EQ(ReadFileBytes(B.DataDir + "BLAKLIST.TXT"), "Bob Disabled\r\nDan Dale\r\n");
    struct Want {
        bool Closed, Validated;
    };
    const std::map<std::string, Want> Wanted = {
        {"Ann Member", {false, true}},   {"Bob Disabled", {true, false}},
        {"Cat Locked", {false, false}},  {"Dan Dale", {true, false}},
        {"Eve Waiting", {false, false}}, {"FAY CASE", {false, true}},
        {"gil case", {false, false}},    {"Hal None", {false, false}},
        {"Ida Locked", {false, true}}};
    for (const NuvRecord& R : FixtureReadApplicants(B)) {
        SCOPED_TRACE(R.Name);
        const Want& W = Wanted.at(R.Name);
        EXPECT_EQ(R.Closed, W.Closed);
        EXPECT_EQ(R.Validated, W.Validated);
        EXPECT_FALSE(R.Nuked);
        EXPECT_EQ(FileIsRegular(B.DataDir + R.InfoFileName), !W.Closed);
    }
}

// The sysop's own word goes through the vote's decision: Nora joins the
// groups, her status as it was; Ben, voted out, is disabled.
TEST(E2eEnigma, TheSysopsCommandsActAsTheVotesDo) {
    DoorSession D;
    Prepare(D, "Wren Hall");
    FixtureWrite(D.Bbs);
    for (const char* Command : {"--validate", "--vote-out"}) {
        const std::string Name = Command == std::string("--validate") ? "Nora Quill" : "Ben Ash";
        DetachedResult R = RunDetached({QUORIX_BINARY, {Command, Name}, D.Bbs.Root, D.Env});
        EXPECT_EQ(R.ExitCode, 0) << R.Out << R.Err;
    }
    TempDir Dir;
    std::vector<EnigmaFixtureUser> Changed = Users;
    Changed[2].Groups = {"members", "newusers", "users"};
    Changed[3].Status = 0;
    EnigmaFixtureWrite(Dir / "user.sqlite3", Changed);
    EXPECT_EQ(EnigmaFixtureDump(Database(D)), EnigmaFixtureDump(Dir / "user.sqlite3"));
    EXPECT_EQ(ReadFileBytes(D.Bbs.DataDir + "BLAKLIST.TXT"), "Ben Ash\r\n");
}

// A setting or a database the door cannot use stops it at start-up, saying
// what is wrong, before it writes anything.
TEST(E2eEnigma, AHostTheDoorCannotUseStopsItBeforeAnything) {
    struct Case {
        const char* What;
        std::string Host; // "" : the board's own database
        int Exit;
        std::string Said;
    };
    const Case Cases[] = {
        {"a database without ENiGMA's tables", "", 100, "has no table user"},
        {"no database in the directory", "enigma:/nonexistent/enigma/", 2,
         "/nonexistent/enigma/user.sqlite3"},
        {"another host", "mystic:/bbs", 201, "QUORIX_HOST=mystic:/bbs"},
        {"no directory", "enigma:", 201, "names no directory"},
    };
    for (const Case& K : Cases) {
        SCOPED_TRACE(K.What);
        DoorSession D;
        Prepare(D, "Wren Hall");
        FixtureWrite(D.Bbs);
        EnigmaFixtureExec(Database(D), "DROP TABLE user");
        if (!K.Host.empty()) {
            D.Env[0].second = K.Host;
        }
        std::map<std::string, std::string> Before;
        for (const auto& E : std::filesystem::recursive_directory_iterator(D.Bbs.Root)) {
            if (E.is_regular_file()) {
                Before[E.path().string()] = ReadFileBytes(E.path().string());
            }
        }
        for (const char* Mode : {"/V", "/N", "/C", "/M"}) {
            PtyRun Run = PtyCommand(QUORIX_BINARY, {Mode}, D.Bbs.Root);
            Run.Env = D.Env;
            PtyResult R = PtyRunProgram(Run);
            EXPECT_EQ(R.ExitCode, K.Exit) << Mode << ": " << R.Output;
            EXPECT_NE(R.Output.find(K.Said), std::string::npos) << Mode << ": " << R.Output;
        }
        std::map<std::string, std::string> After;
        for (const auto& E : std::filesystem::recursive_directory_iterator(D.Bbs.Root)) {
            if (E.is_regular_file() && !E.path().string().ends_with("-shm") &&
                !E.path().string().ends_with("-wal")) {
                After[E.path().string()] = ReadFileBytes(E.path().string());
            }
        }
        for (auto& [Path, Bytes] : Before) {
            if (Path.ends_with("user.sqlite3")) {
                Bytes = After[Path]; // read through SQLite, compared as its tables
            }
        }
        EXPECT_EQ(After, Before);
    }
}

} // namespace
