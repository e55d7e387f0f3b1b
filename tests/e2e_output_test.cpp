// Door output through the real door's pieces, run by the test driver: a
// screen that goes out in whole runs reaches the caller's line and the local
// screen byte for byte, on a pseudo-terminal and on sockets.
#include <gtest/gtest.h>
#include <string>
#include <sys/socket.h>
#include <unistd.h>

#include "tests/door_call.h"
#include "tests/support/tcp_pair.h"

namespace {

constexpr int WaitMs = 10000;

// An intro screen of about 150 KB, so that it spans several blocks of the
// file and many runs of the output: colour sequences, pipe codes (shown as
// they stand), code page 437 art with every byte of the upper half, 255
// among them, and runs of one character far longer than any buffer.
std::string MixedScreen() {
    std::string Screen = "\x1b[2J\x1b[1;1H|01Blue |15White ||07 |1x|\r\n";
    std::string Upper;
    for (int Ch = 128; Ch < 256; ++Ch) {
        Upper += static_cast<char>(Ch);
    }
    for (int Row = 0; Screen.size() < 150000; ++Row) {
        Screen += "\x1b[" + std::to_string(30 + Row % 8) + "m\xc9" + std::string(78, '\xcd') +
                  "\xbb\r\n\xba |" + std::to_string(10 + Row % 6) + "row " + std::to_string(Row) +
                  " \xb0\xb1\xb2\xdb\xff\xdb\xb2\xb1\xb0 \xba\r\n";
        if (Row % 40 == 0) {
            Screen += Upper + "\r\n" + std::string(9000 + Row, '\xdb') + "\r\n";
        }
    }
    return Screen;
}

std::string TelnetDoubled(const std::string& Bytes) {
    std::string Out;
    for (char Ch : Bytes) {
        Out += Ch;
        if (Ch == '\xff') {
            Out += Ch;
        }
    }
    return Out;
}

TEST(E2eOutput, MixedScreenReachesBothSidesByteExact) {
    const std::string Screen = MixedScreen();
    enum class Kind { Pty, UnixSocket, Tcp, OwnTerminal };
    struct Case {
        const char* What;
        Kind Line;
        std::string Caller; // what the caller's end receives
    };
    const Case Cases[] = {
        {"pty", Kind::Pty, Screen},
        {"unix socket", Kind::UnixSocket, Screen},
        // The door is the telnet end of a TCP connection: a 255 goes out doubled.
        {"tcp", Kind::Tcp, TelnetDoubled(Screen)},
        // The caller on the door's own terminal: there is no local screen,
        // and each run of the file goes to the line whole.
        {"own terminal", Kind::OwnTerminal, Screen},
    };
    for (const Case& K : Cases) {
        SCOPED_TRACE(K.What);
        DoorCall C;
        PrepareCall(C, K.Line == Kind::Pty, "Jane Doe");
        C.Bbs.ChainLines = FixtureChainLines("Jane Doe", 3, 2400, 1);
        // What follows the Ctrl-Z is never shown.
        C.Bbs.DataFiles["NUVINTRO.ANS"] = Screen + "\x1a|04hidden";
        int DoorEnd = -1;
        if (K.Line == Kind::OwnTerminal) {
            C.Caller = -1;
        } else if (K.Line != Kind::Pty) {
            int Ends[2];
            if (K.Line == Kind::Tcp) {
                ASSERT_TRUE(TcpLoopbackPair(Ends));
            } else {
                ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, Ends), 0);
            }
            DoorEnd = Ends[0];
            C.Caller = PtyWatchFd(C.S, Ends[1]);
        }
        FixtureWrite(C.Bbs);
        PtyRun Run =
            PtyCommand(QUORIX_DOOR_DRIVER, {"V", "mark=<go>", "intro", "mark=<end>"}, C.Bbs.Root);
        if (K.Line == Kind::OwnTerminal) {
            Run.Env.push_back({"QUORIX_COM1", "/dev/tty"});
        } else if (K.Line == Kind::Pty) {
            Run.Env.push_back({"QUORIX_COM1", C.S.Lines[C.Caller].SlavePath});
        } else {
            Run.Env.push_back({"QUORIX_COM1", "fd:5"});
            Run.KeepFds.push_back({.ChildFd = 5, .ParentFd = DoorEnd});
        }
        ASSERT_TRUE(PtyStart(C.S, Run));
        if (DoorEnd >= 0) {
            close(DoorEnd);
        }
        if (K.Line == Kind::OwnTerminal) {
            PtyResult R = PtyFinish(C.S, WaitMs);
            EXPECT_EQ(R.ExitCode, 0);
            EXPECT_TRUE(R.Output == K.Caller)
                << R.Output.size() << " bytes, not " << K.Caller.size();
            continue;
        }
        ASSERT_TRUE(PtyWaitForOn(C.S, C.Caller, K.Caller.substr(K.Caller.size() - 100), WaitMs));
        PtyResult R = PtyFinish(C.S, WaitMs);
        EXPECT_EQ(R.ExitCode, 0);
        EXPECT_TRUE(CallerOutput(C) == K.Caller)
            << CallerOutput(C).size() << " bytes, not " << K.Caller.size();
        // The local screen: the same bytes, untranslated in the C locale,
        // then the bright white the intro chose for the driver's next line.
        std::size_t Go = R.Output.find("<go>\r\n");
        std::size_t End = R.Output.find("<end>\r\n");
        ASSERT_NE(Go, std::string::npos);
        ASSERT_NE(End, std::string::npos);
        Go += 6;
        EXPECT_TRUE(R.Output.substr(Go, End - Go) == Screen + "\x1b[0;1;37;40m")
            << End - Go << " bytes between the marks";
    }
}

} // namespace
