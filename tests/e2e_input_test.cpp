// Input from both sides through the door's own pieces: ReadLine, GetKey and
// PauseForKey run by the test driver, the local screen and keyboard on one
// pseudo-terminal, the caller on a second one.
#include <gtest/gtest.h>
#include <string>
#include <string_view>
#include <sys/socket.h>
#include <unistd.h>
#include <vector>

#include "tests/door_call.h"
#include "tests/support/tcp_pair.h"

namespace {

using namespace std::string_literals;

QUORIX_OVER_BOTH_BACK_ENDS(E2eInput);

constexpr int WaitMs = 5000;
constexpr int LocalKeys = -1; // "line" of the local keyboard
const std::string Erase = "\x1b[1D \x1b[1D";

// A call on port 1 at 2400 baud, or at the local keyboard.
void PrepareCall(DoorCall& C, bool Remote) {
    PrepareCall(C, Remote, "Jane Doe");
}

void Send(DoorCall& C, int Side, std::string_view Bytes) {
    if (Side == LocalKeys) {
        PtySend(C.S, Bytes);
    } else {
        PtySendOn(C.S, Side, Bytes);
    }
}

// Every wait throws away what came before it began, and the test cannot see
// that moment; so a burst is sent again until the door answers it on the
// local screen. Only bursts that are harmless when taken twice are sent so.
bool SendUntilAnswered(DoorCall& C, int Side, std::string_view Bytes, std::string_view Answer) {
    for (int Try = 0; Try < 5; ++Try) {
        Send(C, Side, Bytes);
        if (PtyWaitFor(C.S, Answer, 2000)) {
            return true;
        }
    }
    return false;
}

// A character typed and rubbed out again: proof that ReadLine is taking
// input, leaving the line empty however often it is taken.
constexpr std::string_view Sync = "Z\b";
const std::string SyncEcho = "Z" + Erase;

std::string WithoutSyncEchoes(std::string Text) {
    while (Text.starts_with(SyncEcho)) {
        Text.erase(0, SyncEcho.size());
    }
    return Text;
}

// The local screen after the driver's first mark.
std::string LocalAfter(const PtyResult& R, std::string_view Mark) {
    std::size_t At = R.Output.find(Mark);
    return At == std::string::npos ? "<no mark>" : R.Output.substr(At + Mark.size());
}

struct LineCase {
    const char* What;
    int Side; // LocalKeys or the caller
    std::string Keys;
    std::string Line;
    std::string Echo;
};

void ExpectReadLine(const LineCase& Case, bool Remote) {
    SCOPED_TRACE(Case.What);
    DoorCall C;
    PrepareCall(C, Remote);
    const int Side = Case.Side == LocalKeys ? LocalKeys : C.Caller;
    ASSERT_TRUE(StartCall(C, {"V", "mark=<go>", "readline", "pending"}));
    ASSERT_TRUE(PtyWaitFor(C.S, "<go>\r\n", WaitMs));
    ASSERT_TRUE(SendUntilAnswered(C, Side, Sync, SyncEcho));
    Send(C, Side, Case.Keys);
    PtyResult R = PtyFinish(C.S, WaitMs);
    EXPECT_EQ(R.ExitCode, 0);
    const std::string Result = "<line " + std::to_string(Case.Line.size()) + ":" + Case.Line +
                               ">\r\n<pending port:0 local:0>\r\n";
    EXPECT_EQ(WithoutSyncEchoes(LocalAfter(R, "<go>\r\n")), Case.Echo + Result + AttributesBack);
    if (Remote) {
        EXPECT_EQ(WithoutSyncEchoes(CallerOutput(C)), Case.Echo);
    }
}

TEST_P(E2eInput, ReadLineFromTheCaller) {
    const LineCase Cases[] = {
        {"CR first gives the empty line", 0, "\r", "", ""},
        {"BS erases with three writes", 0, "AB\bC\r", "AC", "AB" + Erase + "C"},
        {"BS on an empty line does nothing", 0, "\b\bX\r", "X", "X"},
        {"control and high bytes are ignored", 0, "\x1b\t\n\x7f\x80\xff\x00q\r"s, "q", "q"},
        {"what follows the CR is thrown away", 0, "ok\rmore", "ok", "ok"},
        // A terminal's Backspace key sends DEL, its cursor keys sequences.
        {"DEL erases as BS does", 0,
         "AB\x7f\x7f\x7f"
         "C\r",
         "C", "AB" + Erase + Erase + "C"},
        {"cursor and function keys are swallowed", 0, "Le\x1b[Ded\x1b[1;5C\x1bOA\x1b[15~s\r",
         "Leeds", "Leeds"},
        {"a lone ESC is dropped", 0, "a\x1b\x1b\rmore", "a", "a"},
    };
    for (const LineCase& Case : Cases) {
        ExpectReadLine(Case, true);
    }
}

TEST_P(E2eInput, ReadLineFromTheLocalKeyboard) {
    const LineCase Cases[] = {
        // The sysop's keys reach the caller's screen too.
        {"a local key during a remote call", LocalKeys, "Hi\bo\r", "Ho", "Hi" + Erase + "o"},
        {"the terminal's erase key", LocalKeys, "Hi\x7fo\r", "Ho", "Hi" + Erase + "o"},
        // A cursor key comes as 0 and its scan code (Up is 72, an "H"): no
        // part of the answer.
        {"a cursor key is swallowed", LocalKeys, "a\x1b[Ab\r", "ab", "ab"},
    };
    for (const LineCase& Case : Cases) {
        ExpectReadLine(Case, true);
    }
    ExpectReadLine({"a local call", LocalKeys, "Local\r", "Local", "Local"}, false);
}

TEST_P(E2eInput, ReadLineStopsTakingCharactersAt255) {
    ExpectReadLine({"300 characters typed", 0, std::string(300, 'x') + "\bY\r",
                    std::string(254, 'x') + "Y", std::string(255, 'x') + Erase + "Y"},
                   true);
}

TEST_P(E2eInput, GetKeyTakesOnlyBsCrAndPrintables) {
    struct Case {
        int Side;
        std::string Burst;
        int Key;
    };
    const Case Cases[] = {
        {0, "\x1b\t\n\x7f\x80\xff\x00q"s, 'q'},
        {0, "Q", 'Q'},
        {0, "\b", 8},
        {0, "\r", 13},
        {0, "~", '~'},
        {LocalKeys, " ", ' '},
        // Up on the local keyboard: the 0 is dropped, the scan code 72 taken.
        {LocalKeys, "\x1b[A", 72},
    };
    DoorCall C;
    PrepareCall(C, true);
    std::vector<std::string> Args = {"V", "mark=<go>"};
    for (std::size_t I = 0; I < std::size(Cases); ++I) {
        Args.push_back("getkey");
    }
    ASSERT_TRUE(StartCall(C, Args));
    ASSERT_TRUE(PtyWaitFor(C.S, "<go>\r\n", WaitMs));
    for (const Case& K : Cases) {
        const std::string Answer = "<key " + std::to_string(K.Key) + ">";
        EXPECT_TRUE(
            SendUntilAnswered(C, K.Side == LocalKeys ? LocalKeys : C.Caller, K.Burst, Answer))
            << Answer;
    }
    PtyResult R = PtyFinish(C.S, WaitMs);
    EXPECT_EQ(R.ExitCode, 0);
    // No echo, on either side.
    EXPECT_EQ(CallerOutput(C), "");
}

TEST_P(E2eInput, InputTypedBeforeTheWaitIsIgnored) {
    DoorCall C;
    PrepareCall(C, true);
    ASSERT_TRUE(StartCall(C, {"V", "pending", "mark=<ready>", "wait-both", "mark=<go>", "readline",
                              "wait-both", "mark=<again>", "getkey"}));
    // Typed once the port and the keyboard are in use, before the wait begins.
    ASSERT_TRUE(PtyWaitFor(C.S, "<ready>\r\n", WaitMs));
    Send(C, LocalKeys, "LOCAL");
    Send(C, C.Caller, "REMOTE");
    ASSERT_TRUE(PtyWaitFor(C.S, "<go>\r\n", WaitMs));
    ASSERT_TRUE(SendUntilAnswered(C, C.Caller, Sync, SyncEcho));
    Send(C, C.Caller, "new\r");
    EXPECT_TRUE(PtyWaitFor(C.S, "<line 3:new>", WaitMs));

    Send(C, LocalKeys, "L");
    Send(C, C.Caller, "R");
    ASSERT_TRUE(PtyWaitFor(C.S, "<again>\r\n", WaitMs));
    EXPECT_TRUE(SendUntilAnswered(C, C.Caller, "k", "<key 107>"));
    EXPECT_EQ(PtyFinish(C.S, WaitMs).ExitCode, 0);
}

TEST_P(E2eInput, PauseShowsThePromptCutTo255AndEatsTheKey) {
    struct Case {
        const char* What;
        std::string Prompt;
        int Side;
    };
    const Case Cases[] = {
        {"a short prompt, the caller's key", "[Pause]", 0},
        {"a prompt of 253 characters, a local key", std::string(253, 'P'), LocalKeys},
    };
    for (const Case& K : Cases) {
        SCOPED_TRACE(K.What);
        DoorCall C;
        PrepareCall(C, true);
        C.Bbs.PausePrompt = K.Prompt;
        ASSERT_TRUE(StartCall(C, {"V", "write=before", "pause", "pending"}));
        const std::string Shown = ("before\r\n\r\n" + K.Prompt).substr(0, 6 + 255);
        ASSERT_TRUE(PtyWaitForOn(C.S, C.Caller, Shown, WaitMs));
        Send(C, K.Side == LocalKeys ? LocalKeys : C.Caller, "k");
        PtyResult R = PtyFinish(C.S, WaitMs);
        EXPECT_EQ(R.ExitCode, 0);
        EXPECT_EQ(CallerOutput(C), Shown);
        // The key that ended the pause is gone from both sides.
        EXPECT_NE(R.Output.find("<paused>\r\n<pending port:0 local:0>\r\n"), std::string::npos);
    }
}

TEST_P(E2eInput, PauseWithoutPromptOnlyResetsTheColour) {
    DoorCall C;
    PrepareCall(C, true);
    ASSERT_TRUE(StartCall(C, {"V", "pause-quiet"}));
    ASSERT_TRUE(PtyWaitForOn(C.S, C.Caller, "\x1b[0;30m", WaitMs));
    Send(C, C.Caller, " ");
    EXPECT_EQ(PtyFinish(C.S, WaitMs).ExitCode, 0);
    EXPECT_EQ(CallerOutput(C), "\x1b[0;30m");
}

TEST_P(E2eInput, KeyTypedBeforeThePauseDoesNotEndIt) {
    DoorCall C;
    PrepareCall(C, true);
    ASSERT_TRUE(StartCall(C, {"V", "mark=<ready>", "wait-port", "pause"}));
    ASSERT_TRUE(PtyWaitFor(C.S, "<ready>\r\n", WaitMs));
    Send(C, C.Caller, "x");
    ASSERT_TRUE(PtyWaitForOn(C.S, C.Caller, "[Pause]", WaitMs));
    // The early key was thrown away: the door still waits.
    EXPECT_FALSE(PtyWaitFor(C.S, "<paused>", 300));
    Send(C, C.Caller, "y");
    EXPECT_TRUE(PtyWaitFor(C.S, "<paused>", WaitMs));
    EXPECT_EQ(PtyFinish(C.S, WaitMs).ExitCode, 0);
}

// A caller on a TCP connection that the BBS hands over as descriptor 5: the
// door is the telnet end, so commands vanish from the input and a 255 byte
// goes out doubled.
TEST_P(E2eInput, TelnetCallerOnAnInheritedSocket) {
    int Ends[2];
    ASSERT_TRUE(TcpLoopbackPair(Ends));
    const int Door = Ends[0];
    const int Bbs = Ends[1];

    DoorCall C;
    PrepareCall(C, false);
    C.Bbs.ChainLines = FixtureChainLines("Jane Doe", 3, 2400, 1);
    C.Caller = PtyWatchFd(C.S, Bbs);
    FixtureWrite(C.Bbs);
    PtyRun Run = PtyCommand(QUORIX_DOOR_DRIVER,
                            {"V", "mark=<go>", "readline", "write=\xff", "getkey"}, C.Bbs.Root);
    Run.Env.push_back({"QUORIX_COM1", PortSetting(C.BackEnd, "fd:5")});
    Run.KeepFds.push_back({.ChildFd = 5, .ParentFd = Door});
    ASSERT_TRUE(PtyStart(C.S, Run));
    close(Door);

    ASSERT_TRUE(PtyWaitFor(C.S, "<go>\r\n", WaitMs));
    ASSERT_TRUE(SendUntilAnswered(C, C.Caller, Sync, SyncEcho));
    // WILL ECHO, a subnegotiation, an escaped 255 (not printable, so dropped)
    // and CR NUL as the line end.
    Send(C, C.Caller,
         "\xff\xfb\x01"
         "a\xff\xfa\x18\x00xterm\xff\xf0"
         "b\xff\xff"
         "c\r\x00"s);
    EXPECT_TRUE(PtyWaitFor(C.S, "<line 3:abc>", WaitMs));
    EXPECT_TRUE(PtyWaitForOn(C.S, C.Caller, "abc\xff\xff", WaitMs));
    EXPECT_EQ(WithoutSyncEchoes(CallerOutput(C)), "abc\xff\xff");

    // The BBS side hangs up while the door waits for a key.
    PtyCloseLine(C.S, C.Caller);
    PtyResult R = PtyFinish(C.S, WaitMs);
    EXPECT_EQ(R.ExitCode, 1);
    EXPECT_NE(R.Output.find("Carrier Lost\r\n"), std::string::npos);
}

} // namespace
