// The terminals a door call borrows - the local screen and keyboard, and the
// caller's line - as the call leaves them: raw while it runs, given back at
// every end, whether the call ends by itself, by a signal from the BBS or by
// a hang-up. Both terminals start out cooked, as a BBS hands them over.
#include <csignal>
#include <gtest/gtest.h>
#include <regex>
#include <string>
#include <termios.h>
#include <unistd.h>
#include <vector>

#include "tests/door_call.h"

namespace {

QUORIX_OVER_BOTH_BACK_ENDS(E2eTerminals);

constexpr int WaitMs = 5000;
const std::string Name = "Joe Caller";

struct Modes {
    tcflag_t Input = 0;
    tcflag_t Output = 0;
    tcflag_t Local = 0;
};

Modes ModesOf(int Fd) {
    termios T{};
    EXPECT_EQ(tcgetattr(Fd, &T), 0);
    return {T.c_iflag, T.c_oflag, T.c_lflag};
}

bool Same(const Modes& A, const Modes& B) {
    return A.Input == B.Input && A.Output == B.Output && A.Local == B.Local;
}

bool RawForTheDoor(const Modes& M) {
    return (M.Local & (ECHO | ICANON | ISIG)) == 0 && (M.Output & OPOST) == 0;
}

// The caller's line made cooked from the test's side (a pty's settings are
// the same on both sides).
Modes MakeCooked(int Fd) {
    termios T{};
    tcgetattr(Fd, &T);
    T.c_iflag |= ICRNL | IXON;
    T.c_oflag |= OPOST | ONLCR;
    T.c_lflag |= ECHO | ICANON | ISIG | IEXTEN;
    tcsetattr(Fd, TCSANOW, &T);
    return ModesOf(Fd);
}

bool StartCooked(DoorCall& C, std::vector<std::string> Args) {
    FixtureWrite(C.Bbs);
    PtyRun Run = PtyCommand(QUORIX_DOOR_DRIVER, std::move(Args), C.Bbs.Root);
    Run.CookedTerminal = true;
    if (C.Caller >= 0) {
        Run.Env.push_back({"QUORIX_COM1", PortSetting(C.BackEnd, C.S.Lines[C.Caller].SlavePath)});
    }
    return PtyStart(C.S, Run);
}

std::string Log(const DoorCall& C) {
    const std::string Path = C.Bbs.DataDir + "QUORIX.LOG";
    return PathExists(Path) ? ReadFileBytes(Path) : "";
}

TEST_P(E2eTerminals, RawWhileTheCallRunsAndGivenBackAtEveryEnd) {
    struct Case {
        const char* What;
        bool Remote;
        int Signal;   // sent while the door waits for a key; 0: a key is typed
        int ExitCode; // 0: the driver's own end after the key
        bool Dropped; // the carrier-loss log line
    };
    const Case Cases[] = {
        {"remote, a key", true, 0, 0, false},
        {"remote, SIGINT", true, SIGINT, 1, false},
        {"remote, SIGQUIT", true, SIGQUIT, 1, false},
        {"remote, SIGTERM", true, SIGTERM, 1, false},
        {"remote, SIGHUP", true, SIGHUP, 1, true},
        {"local, SIGINT", false, SIGINT, 1, false},
        {"local, SIGTERM", false, SIGTERM, 1, false},
        {"local, SIGHUP: the terminal hung up", false, SIGHUP, 1, true},
    };
    for (const Case& K : Cases) {
        SCOPED_TRACE(K.What);
        DoorCall C;
        PrepareCall(C, K.Remote, Name);
        Modes LineBefore;
        if (K.Remote) {
            LineBefore = MakeCooked(C.S.Lines[C.Caller].Fd);
        }
        // An LF alone and a CR LF reach the local screen as they are.
        ASSERT_TRUE(
            StartCooked(C, {"V", "write=A\nB\r\nC", "mark=<go>", "getkey", "mark=<after>"}));
        ASSERT_TRUE(PtyWaitFor(C.S, "<go>", WaitMs));
        EXPECT_NE(C.S.Output.find("A\nB\r\nC<go>\r\n"), std::string::npos) << C.S.Output;
        ASSERT_TRUE(PtyWaitInputWait(C.S, WaitMs));
        EXPECT_TRUE(RawForTheDoor(ModesOf(C.S.Master)));
        if (K.Remote) {
            EXPECT_TRUE(RawForTheDoor(ModesOf(C.S.Lines[C.Caller].Fd)));
        }
        if (K.Signal != 0) {
            kill(C.S.Pid, K.Signal);
        } else if (K.Remote) {
            PtySendOn(C.S, C.Caller, "k");
        } else {
            PtySend(C.S, "k");
        }
        PtyResult R = PtyFinish(C.S, WaitMs);
        EXPECT_EQ(R.ExitCode, K.ExitCode);
        EXPECT_EQ(R.Output.find("<after>") != std::string::npos, K.ExitCode == 0);
        // Cooked again: echo, line editing, keys that signal, LF as CR LF.
        const Modes Screen = ModesOf(C.S.Master);
        EXPECT_EQ(Screen.Local & (ECHO | ICANON | ISIG), tcflag_t(ECHO | ICANON | ISIG));
        EXPECT_EQ(Screen.Output & (OPOST | ONLCR), tcflag_t(OPOST | ONLCR));
        if (K.Remote) {
            EXPECT_TRUE(Same(ModesOf(C.S.Lines[C.Caller].Fd), LineBefore));
        }
        const bool FlagLeft = PathExists(C.Bbs.DataDir + "INUSE.FLG");
        EXPECT_EQ(FlagLeft, K.ExitCode == 0);
        if (K.Dropped) {
            EXPECT_TRUE(std::regex_match(Log(C), std::regex("\\d\\d/\\d\\d/\\d{4} \\d\\d:\\d\\d " +
                                                            Name + " DROPPED CARRIER\r\n")))
                << Log(C);
        } else {
            EXPECT_EQ(Log(C), "");
        }
    }
}

TEST_P(E2eTerminals, KeysAreTheDoorsFromTheStartOfTheCall) {
    DoorCall C;
    PrepareCall(C, true, Name);
    // The wait looks at the caller's line alone: no key test has come yet.
    ASSERT_TRUE(StartCooked(C, {"V", "mark=<go>", "wait-port", "mark=<after>"}));
    ASSERT_TRUE(PtyWaitFor(C.S, "<go>\r\n", WaitMs));
    ASSERT_TRUE(PtyWaitInputWait(C.S, WaitMs));
    EXPECT_TRUE(RawForTheDoor(ModesOf(C.S.Master)));
    // Neither echoed nor a SIGINT.
    PtySend(C.S, "x\x03");
    usleep(100000);
    PtySendOn(C.S, C.Caller, "k");
    PtyResult R = PtyFinish(C.S, WaitMs);
    EXPECT_EQ(R.ExitCode, 0);
    EXPECT_EQ(R.Output.substr(R.Output.find("<go>")), "<go>\r\n<after>\r\n");
}

TEST_P(E2eTerminals, CallerOnTheDoorsOwnTerminalGetsNothingMeantForTheConsole) {
    DoorCall C;
    C.Bbs.ChainLines = FixtureChainLines(Name, 3, 2400, 1);
    FixtureWrite(C.Bbs);
    PtyRun Run =
        PtyCommand(QUORIX_DOOR_DRIVER, {"V", "write=Hi", "mark=<local>", "getkey"}, C.Bbs.Root);
    Run.CookedTerminal = true;
    Run.Env.push_back({"QUORIX_COM1", PortSetting(C.BackEnd, "stdio")});
    ASSERT_TRUE(PtyStart(C.S, Run));
    ASSERT_TRUE(PtyWaitInputWait(C.S, WaitMs));
    EXPECT_TRUE(RawForTheDoor(ModesOf(C.S.Master)));
    PtySend(C.S, "k");
    PtyResult R = PtyFinish(C.S, WaitMs);
    EXPECT_EQ(R.ExitCode, 0);
    // No "Installing Fossil", no driver's report: only what the door sends.
    EXPECT_EQ(R.Output, "Hi");
    const Modes Screen = ModesOf(C.S.Master);
    EXPECT_EQ(Screen.Local & (ECHO | ICANON | ISIG), tcflag_t(ECHO | ICANON | ISIG));
    EXPECT_EQ(Screen.Output & OPOST, tcflag_t(OPOST));
}

} // namespace
