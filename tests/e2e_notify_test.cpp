// The notice command (notify in QUORIX.INI) through the real binary: run
// after the decision without a shell, its facts in environment variables,
// never waited for; a command that fails, hangs or is missing is logged and
// changes nothing of the call.
#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <filesystem>
#include <string>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>
#include <vector>

#include "call/ending.h"
#include "platform/os/files.h"
#include "tests/support/door_session.h"
#include "tests/support/fixture.h"
#include "tests/support/pty_run.h"
#include "tests/support/run_detached.h"
#include "tests/support/temp_dir.h"

namespace {

constexpr int WaitMs = 10000;

const std::string Save = "\x1b[s";
const std::string Pause = "\r\n\r\n[P]";
const std::string Ending =
    "Bye\r\n" + std::string(CreditFirstHalf) + std::string(CreditSecondHalf) + Pause;

// A name a shell would act on, were one to read it.
const std::string Odd = "Jo \"$(touch PWNED)\";`id`";

// What the notice script saw: its arguments, then the notice's variables.
const std::string Script =
    "#!/bin/sh\n"
    "{ for A in \"$@\"; do echo \"arg=$A\"; done\n"
    "  env | grep -E '^QUORIX_(EVENT|BY|NAME|YES|NO|ABSTAIN|BOARD)=' | "
    "sort; } > \"$QUORIX_BOARD/notice.tmp\"\n"
    "mv \"$QUORIX_BOARD/notice.tmp\" \"$QUORIX_BOARD/notice.$QUORIX_EVENT\"\n";

// The applicant Name voted on by Wren Hall with YES threshold 1, notify as
// given.
void Prepare(DoorSession& C, const std::string& Name, const std::string& Notify) {
    FixtureBbs& B = C.Bbs;
    B.ChainLines = FixtureChainLines("Wren Hall", 3, 2400, 1);
    B.ConfigLines[6] = "1";
    FixtureMarkerPrompts(B);
    B.ContinuePrompt = "More? ";
    B.Screens["NUVMENU.ANS"] = "Next $\r\n";
    B.Screens["NUVVOTE.ANS"] = "Vote &\r\nSay *\r\n";
    B.DataFiles = {{"NUVINTRO.ANS", "Intro\r\n"}, {"NUVFINAL.ANS", "Bye\r\n"}};
    B.Users.push_back({.Name = "Wren Hall", .SecurityLevel = 50, .SecondLevel = 50});
    B.Users.push_back({.Name = Name});
    B.Applicants = {FixtureApplicant(Name)};
    B.SettingsFile = "notify = " + Notify + "\n";
    DoorSessionOnPty(C);
}

// One YES vote, the call to its end; its bytes.
std::string VoteYes(DoorSession& C) {
    EXPECT_TRUE(DoorSessionStart(C, QUORIX_BINARY, "/V"));
    DoorSessionAt(C, Pause, "x");
    DoorSessionAt(C, "More? ", "y");
    DoorSessionAt(C, Pause, "x");
    DoorSessionAt(C, "Vote " + Save, "y");
    DoorSessionAt(C, "Say " + Save, "n");
    DoorSessionAt(C, Pause, "x");
    DoorSessionAt(C, Pause, "x");
    DoorSessionAt(C, Ending, "x");
    EXPECT_EQ(PtyFinish(C.S, WaitMs).ExitCode, 1);
    return DoorSessionCallerBytes(C);
}

bool Eventually(const std::function<bool()>& Done) {
    for (int Tries = 0; Tries < 500; ++Tries) {
        if (Done()) {
            return true;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return false;
}

std::string WriteScript(const FixtureBbs& B, const std::string& Name, const std::string& Text) {
    const std::string Path = B.Root + Name;
    WriteFileBytes(Path, Text);
    ::chmod(Path.c_str(), 0755);
    return Path;
}

TEST(E2eNotify, TheCommandGetsTheFactsInItsEnvironmentAlone) {
    DoorSession C;
    Prepare(C, Odd, "");
    std::filesystem::create_directories(C.Bbs.Root);
    const std::string Path = WriteScript(C.Bbs, "notice.sh", Script);
    C.Bbs.SettingsFile = "notify = " + Path + " \"two words\" $HOME;x\n";
    const std::string Bytes = VoteYes(C);
    const std::string Seen = C.Bbs.Root + "notice.validated";
    ASSERT_TRUE(Eventually([&] { return PathExists(Seen); }));
    std::string Root = C.Bbs.Root;
    Root.pop_back();
    EXPECT_EQ(ReadFileBytes(Seen), "arg=two words\n"
                                   "arg=$HOME;x\n"
                                   "QUORIX_ABSTAIN=0\n"
                                   "QUORIX_BOARD=" +
                                       Root +
                                       "\n"
                                       "QUORIX_BY=votes\n"
                                       "QUORIX_EVENT=validated\n"
                                       "QUORIX_NAME=" +
                                       Odd +
                                       "\n"
                                       "QUORIX_NO=0\n"
                                       "QUORIX_YES=1\n");
    EXPECT_FALSE(PathExists(C.Bbs.Root + "PWNED"));
    // The call is the one a board without the notice sees.
    DoorSession Plain;
    Prepare(Plain, Odd, "");
    Plain.Bbs.SettingsFile.reset();
    EXPECT_EQ(VoteYes(Plain), Bytes);
    EXPECT_EQ(FixtureLogMessages(C.Bbs), FixtureLogMessages(Plain.Bbs));
}

TEST(E2eNotify, AnApplicationStored) {
    DoorSession D;
    FixtureBbs& B = D.Bbs;
    B.ChainLines = FixtureChainLines("Newt Bright", 3, 2400, 1);
    FixtureMarkerPrompts(B);
    B.Screens["NUVINFO1.ANS"] = "Name: *\r\nCity: *\r\n";
    B.Screens["NUVINFO2.ANS"] = "N=* C=*";
    B.Screens["NUVLOGOF.ANS"] = "Go away\r\n";
    B.DataFiles["NUVFINAL.ANS"] = "Bye\r\n";
    B.Users.push_back({.Name = "Newt Bright"});
    DoorSessionOnPty(D);
    std::filesystem::create_directories(B.Root);
    B.SettingsFile = "notify = " + WriteScript(B, "notice.sh", Script) + "\n";
    ASSERT_TRUE(DoorSessionStart(D, QUORIX_BINARY, "/N"));
    DoorSessionAt(D, "City: " + Save, "Leeds\r");
    DoorSessionAt(D, Pause, "x");
    DoorSessionAt(D, Pause, "x");
    PtyResult R = PtyFinish(D.S, WaitMs);
    EXPECT_EQ(R.ExitCode, 0) << R.Output << DoorSessionCallerBytes(D);
    const std::string Seen = B.Root + "notice.applied";
    ASSERT_TRUE(Eventually([&] { return PathExists(Seen); }));
    const std::string Text = ReadFileBytes(Seen);
    EXPECT_NE(Text.find("QUORIX_BY=caller\nQUORIX_EVENT=applied\nQUORIX_NAME=Newt Bright\n"),
              std::string::npos)
        << Text;
}

// A case waiting for the sysop, his decision on it, and a case /M sets
// aside: a notice each.
TEST(E2eNotify, TheSysopsCasesAndDecisions) {
    DoorSession C;
    Prepare(C, "Nora Quill", "");
    std::filesystem::create_directories(C.Bbs.Root);
    const std::string Path = WriteScript(C.Bbs, "notice.sh", Script);
    C.Bbs.SettingsFile = "decide = sysop\nnotify = " + Path + "\n";
    VoteYes(C);
    const std::string Waiting = C.Bbs.Root + "notice.waiting_voted_in";
    ASSERT_TRUE(Eventually([&] { return PathExists(Waiting); }));
    EXPECT_NE(ReadFileBytes(Waiting).find("QUORIX_BY=votes\nQUORIX_EVENT=waiting_voted_in\n"
                                          "QUORIX_NAME=Nora Quill\nQUORIX_NO=0\nQUORIX_YES=1\n"),
              std::string::npos)
        << ReadFileBytes(Waiting);
    DetachedResult R = RunDetached({QUORIX_BINARY, {"--validate", "Nora Quill"}, C.Bbs.Root, {}});
    EXPECT_EQ(R.ExitCode, 0) << R.Err;
    const std::string Validated = C.Bbs.Root + "notice.validated";
    ASSERT_TRUE(Eventually([&] { return PathExists(Validated); }));
    EXPECT_NE(ReadFileBytes(Validated).find("QUORIX_BY=sysop\nQUORIX_EVENT=validated\n"),
              std::string::npos)
        << ReadFileBytes(Validated);
    // Four votes and one voter: /M sets the case aside.
    NuvRecord Stuffed = FixtureApplicant("Ben Ash");
    Stuffed.NoVotes = 4;
    Stuffed.Voters[1] = "Wren Hall";
    C.Bbs.Applicants = {Stuffed};
    C.Bbs.Users.push_back({.Name = "Ben Ash"});
    FixtureWrite(C.Bbs);
    EXPECT_EQ(RunDetached({QUORIX_BINARY, {"/M"}, C.Bbs.Root, {}}).ExitCode, 0);
    const std::string Aside = C.Bbs.Root + "notice.set_aside";
    ASSERT_TRUE(Eventually([&] { return PathExists(Aside); }));
    EXPECT_NE(
        ReadFileBytes(Aside).find("QUORIX_EVENT=set_aside\nQUORIX_NAME=Ben Ash\nQUORIX_NO=4\n"),
        std::string::npos)
        << ReadFileBytes(Aside);
}

// A command that fails or is missing: the log says so; the call and its
// files are as without it.
TEST(E2eNotify, AFailingOrMissingCommandIsLogged) {
    struct Case {
        const char* Notify;
        const char* Logged;
    } Cases[] = {
        {"/bin/false", "NOTIFY validated Nora Quill: /bin/false exit code 1"},
        {"/nonexistent/notice --all",
         "NOTIFY validated Nora Quill: /nonexistent/notice not started: No such file or "
         "directory"},
        {"no-such-notice-program",
         "NOTIFY validated Nora Quill: no-such-notice-program not started: No such file or "
         "directory"},
    };
    DoorSession Plain;
    Prepare(Plain, "Nora Quill", "");
    Plain.Bbs.SettingsFile.reset();
    const std::string Bytes = VoteYes(Plain);
    for (const Case& K : Cases) {
        SCOPED_TRACE(K.Notify);
        DoorSession C;
        Prepare(C, "Nora Quill", K.Notify);
        EXPECT_EQ(VoteYes(C), Bytes);
        std::vector<std::string> Expected = FixtureLogMessages(Plain.Bbs);
        Expected.push_back(K.Logged);
        ASSERT_TRUE(
            Eventually([&] { return FixtureLogMessages(C.Bbs).size() == Expected.size(); }));
        EXPECT_EQ(FixtureLogMessages(C.Bbs), Expected);
        EXPECT_EQ(NuvDifference(FixtureReadApplicants(C.Bbs).at(0),
                                FixtureReadApplicants(Plain.Bbs).at(0)),
                  "");
    }
}

// A command that hangs: the call ends at once all the same, and the command
// runs on apart, holding nothing of the door's but /dev/null.
TEST(E2eNotify, AHangingCommandDoesNotHoldTheCall) {
    DoorSession C;
    Prepare(C, "Nora Quill", "");
    std::filesystem::create_directories(C.Bbs.Root);
    const std::string Path = WriteScript(C.Bbs, "hang.sh",
                                         "#!/bin/sh\necho $$ > \"$QUORIX_BOARD/hang.pid\"\n"
                                         "exec sleep 30\n");
    C.Bbs.SettingsFile = "notify = " + Path + "\n";
    const auto Start = std::chrono::steady_clock::now();
    VoteYes(C);
    ASSERT_GT(C.S.Pid, 0);
    EXPECT_LT(std::chrono::steady_clock::now() - Start, std::chrono::seconds(8));
    const std::string PidFile = C.Bbs.Root + "hang.pid";
    ASSERT_TRUE(Eventually([&] { return PathExists(PidFile) && !ReadFileBytes(PidFile).empty(); }));
    const pid_t Pid = std::stoi(ReadFileBytes(PidFile));
    ASSERT_EQ(::kill(Pid, 0), 0) << "the command no longer runs";
    const std::string Fds = "/proc/" + std::to_string(Pid) + "/fd";
    for (const auto& Fd : std::filesystem::directory_iterator(Fds)) {
        EXPECT_EQ(std::filesystem::read_symlink(Fd.path()).string(), "/dev/null") << Fd.path();
    }
    // A session of its own, which the BBS hanging up the door's does not
    // reach, and a process group of its own, which its time limit kills.
    EXPECT_NE(::getsid(Pid), C.S.Pid); // the door led its own session
    EXPECT_NE(::getsid(Pid), ::getsid(0));
    EXPECT_EQ(::getpgid(Pid), Pid);
    ::kill(Pid, SIGKILL);
}

} // namespace
