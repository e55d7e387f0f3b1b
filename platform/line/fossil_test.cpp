// The FOSSIL service over real Linux lines: a pseudo-terminal pair, a TCP
// loopback connection and a Unix socket pair. The test holds the caller's
// end; the service is asked through FossilCall as the port module asks it.
// Where a test needs a controlling terminal, a signal or standard input and
// output of its own, it runs in a child process.
#include "platform/line/fossil.h"

#include <arpa/inet.h>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <functional>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <string>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>
#include <vector>

#include "platform/os/console.h"
#include "platform/os/delay.h"
#include "platform/os/idle.h"
#include "platform/os/keyboard.h"
#include "platform/os/run_error.h"
#include "tests/support/pty_pair.h"
#include "tests/support/tcp_pair.h"

namespace {

// Port 10: no default device stands behind it.
constexpr std::uint16_t Index = 9;
constexpr const char* Variable = "QUORIX_COM10";
constexpr int WaitMs = 5000; // only ever a limit for data that must come

std::uint16_t Call(std::uint8_t Function, std::uint8_t Al = 0) {
    return FossilCall(Function, Al, Index);
}

bool Carrier() {
    return (Call(FossilStatus) & FossilCarrierBit) != 0;
}

bool OutputEmpty() {
    return (Call(FossilStatus) & FossilOutputEmptyBit) != 0;
}

void Send(std::string_view Bytes) {
    for (char Ch : Bytes) {
        Call(FossilTransmit, static_cast<std::uint8_t>(Ch));
    }
}

// Everything the service has for the door now, taken as the port module
// takes it: look ahead, then receive.
std::string ReceiveAll() {
    std::string Got;
    while (Call(FossilLookAhead) != FossilNothing) {
        Got += static_cast<char>(Call(FossilReceive));
    }
    return Got;
}

// Waits until the service has Size bytes for the door.
std::string ReceiveBytes(std::size_t Size) {
    std::string Got;
    for (int Pass = 0; Got.size() < Size && Pass < WaitMs / 10; ++Pass) {
        Got += ReceiveAll();
        if (Got.size() < Size) {
            pollfd Wait{FossilPollFd(), POLLIN, 0};
            poll(&Wait, 1, 10);
        }
    }
    return Got;
}

// Reads from the test's end of the line until Size bytes came or it ended.
std::string ReadBytes(int Fd, std::size_t Size) {
    std::string Got;
    while (Got.size() < Size) {
        pollfd Wait{Fd, POLLIN, 0};
        if (poll(&Wait, 1, WaitMs) <= 0) {
            break;
        }
        char Buffer[4096];
        ssize_t N = read(Fd, Buffer, sizeof Buffer);
        if (N <= 0) {
            break;
        }
        Got.append(Buffer, static_cast<std::size_t>(N));
    }
    return Got;
}

// True when the test's end sees the other side gone (EOF, EIO, POLLHUP).
bool SeesHangup(int Fd) {
    for (;;) {
        pollfd Wait{Fd, POLLIN, 0};
        if (poll(&Wait, 1, WaitMs) <= 0) {
            return false;
        }
        if ((Wait.revents & POLLIN) == 0) {
            return (Wait.revents & (POLLHUP | POLLERR)) != 0;
        }
        char Buffer[256];
        if (read(Fd, Buffer, sizeof Buffer) <= 0) {
            return true;
        }
    }
}

void WriteAll(int Fd, std::string_view Bytes) {
    ASSERT_EQ(write(Fd, Bytes.data(), Bytes.size()), static_cast<ssize_t>(Bytes.size()));
}

// A terminal as a shell leaves it: line editing, echo, signals, CR to LF,
// XON/XOFF, output processing; at 2400 baud.
void MakeCooked(const PtyPair& Pty) {
    int Fd = open(Pty.Slave.c_str(), O_RDWR | O_NOCTTY);
    termios Settings{};
    tcgetattr(Fd, &Settings);
    Settings.c_lflag |= ICANON | ECHO | ISIG | IEXTEN;
    Settings.c_iflag |= ICRNL | IXON;
    Settings.c_oflag |= OPOST | ONLCR;
    cfsetospeed(&Settings, B2400);
    cfsetispeed(&Settings, B2400);
    tcsetattr(Fd, TCSANOW, &Settings);
    close(Fd);
}

bool IsCooked(const termios& S) {
    return (S.c_lflag & (ICANON | ECHO | ISIG)) == (ICANON | ECHO | ISIG) &&
           (S.c_iflag & (ICRNL | IXON)) == (ICRNL | IXON) && (S.c_oflag & OPOST) != 0;
}

// A connected TCP pair on the loopback interface: [0] the door's, [1] the caller's.
bool TcpPair(int Ends[2]) {
    return TcpLoopbackPair(Ends);
}

int NoDelay(int Fd) {
    int On = -1;
    socklen_t Size = sizeof On;
    getsockopt(Fd, IPPROTO_TCP, TCP_NODELAY, &On, &Size);
    return On;
}

std::string FdSetting(int Fd) {
    return "fd:" + std::to_string(Fd);
}

// Runs Body in a child process that needs nothing from the test meanwhile;
// the answer is the child's exit code, -1 when a signal ended it.
int InChild(const std::function<int()>& Body) {
    pid_t Pid = fork();
    if (Pid == 0) {
        _exit(Body());
    }
    int Status = 0;
    waitpid(Pid, &Status, 0);
    return WIFEXITED(Status) ? WEXITSTATUS(Status) : -1;
}

// A child's own session with the slave side as its controlling terminal.
int TakeAsControllingTerminal(const PtyPair& Pty) {
    setsid();
    int Fd = open(Pty.Slave.c_str(), O_RDWR);
    ioctl(Fd, TIOCSCTTY, 0);
    return Fd;
}

// The lines the service shows on the local screen, kept instead of shown
// while one of these lives.
std::vector<std::string> ShownLines;

struct LocalScreenLines {
    LocalScreenLines() : Saved(ConsoleOps) {
        ShownLines.clear();
        ConsoleOps.TextLine = [](std::string_view Text) { ShownLines.emplace_back(Text); };
    }
    ~LocalScreenLines() { ConsoleOps = Saved; }
    ConsoleOpsTable Saved;
};

class FossilLine : public ::testing::Test {
  protected:
    void TearDown() override {
        Call(FossilDeinitialise);
        unsetenv(Variable);
        for (int Fd : Open) {
            close(Fd);
        }
    }
    std::uint16_t Initialise(const std::string& Setting) {
        setenv(Variable, Setting.c_str(), 1);
        return Call(FossilInitialise);
    }
    PtyPair Pty() {
        PtyPair P = PtyPairOpen();
        Open.push_back(P.Master);
        return P;
    }
    std::vector<int> Open;
};

TEST_F(FossilLine, AnswersOnlyWhereALineServesThePort) {
    int Pair[2];
    ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, Pair), 0);
    Open = {Pair[0], Pair[1]};
    int ReadOnly = open("/dev/null", O_RDONLY);
    Open.push_back(ReadOnly);
    struct Case {
        std::string Setting;
        bool Answers;
        std::string Shown; // on the local screen: a setting that names no line
    };
    const std::string NoFd = "fd: needs a descriptor number (fd:5)";
    const Case Cases[] = {
        {"", false, ""},
        {"/nonexistent/ttyS9", false, ""},
        {"fd:", false, "QUORIX_COM10=fd:: " + NoFd},
        {"fd:12x", false, "QUORIX_COM10=fd:12x: " + NoFd},
        {"fd:999", false, ""},
        {FdSetting(ReadOnly), false, ""}, // a line must go both ways
        {FdSetting(ReadOnly) + ",raw", false, ""},
        {"STDIO", false, ""},
        {"connect:localhost", false,
         "QUORIX_COM10=connect:localhost: no port after the host (connect:HOST:PORT)"},
        {"uart:" + FdSetting(Pair[0]), false, ""}, // the UART's line, not the service's
        {"uart:fd:x", false, ""},                  // nor a word about it
        {FdSetting(Pair[0]), true, ""},
        {FdSetting(Pair[0]) + ",raw", true, ""},
    };
    for (const Case& C : Cases) {
        SCOPED_TRACE(C.Setting);
        LocalScreenLines Screen;
        EXPECT_EQ(Initialise(C.Setting) == FossilSignature, C.Answers);
        Call(FossilDeinitialise);
        EXPECT_EQ(ShownLines,
                  C.Shown.empty() ? std::vector<std::string>{} : std::vector<std::string>{C.Shown});
    }
    // No variable: ports 5 and up have no line.
    unsetenv("QUORIX_COM5");
    EXPECT_NE(FossilCall(FossilInitialise, 0, 4), FossilSignature);
    // A port nobody serves answers harmlessly.
    EXPECT_EQ(Call(FossilStatus) & (FossilCarrierBit | FossilOutputEmptyBit), FossilOutputEmptyBit);
    EXPECT_EQ(Call(FossilLookAhead), FossilNothing);
    EXPECT_EQ(Call(FossilReceive), 0);
    // One line at a time: while one serves, another port is not taken.
    ASSERT_EQ(Initialise(FdSetting(Pair[0])), FossilSignature);
    setenv("QUORIX_COM11", FdSetting(Pair[0]).c_str(), 1);
    EXPECT_NE(FossilCall(FossilInitialise, 0, Index + 1), FossilSignature);
    EXPECT_EQ(Call(FossilInitialise), FossilSignature);
    unsetenv("QUORIX_COM11");
}

TEST_F(FossilLine, PtyIsRawWhileServedAndPutBackAfter) {
    PtyPair P = Pty();
    MakeCooked(P);
    const termios Before = PtyPairSettings(P);
    ASSERT_TRUE(IsCooked(Before));
    ASSERT_EQ(Initialise(P.Slave), FossilSignature);
    termios Raw = PtyPairSettings(P);
    EXPECT_EQ(Raw.c_lflag & (ICANON | ECHO | ISIG | IEXTEN), 0u);
    EXPECT_EQ(Raw.c_iflag & (ICRNL | IXON | IXOFF | ISTRIP), 0u);
    EXPECT_EQ(Raw.c_oflag & OPOST, 0u);
    EXPECT_EQ(Raw.c_cflag & (CSIZE | PARENB | CSTOPB), static_cast<tcflag_t>(CS8));
    EXPECT_EQ(cfgetospeed(&Raw), static_cast<speed_t>(B2400)); // the speed is left alone
    // The flow-control call: bit 0 XON/XOFF on transmit, bit 3 on receive.
    Call(FossilFlowControl, 0xF9);
    termios Flow = PtyPairSettings(P);
    EXPECT_EQ(Flow.c_iflag & (IXON | IXOFF), static_cast<tcflag_t>(IXON | IXOFF));
    Call(FossilFlowControl, 0xF0);
    EXPECT_EQ(PtyPairSettings(P).c_iflag & (IXON | IXOFF), 0u);

    Call(FossilDeinitialise);
    const termios After = PtyPairSettings(P);
    EXPECT_EQ(After.c_lflag, Before.c_lflag);
    EXPECT_EQ(After.c_iflag, Before.c_iflag);
    EXPECT_EQ(After.c_oflag, Before.c_oflag);
    EXPECT_EQ(After.c_cflag, Before.c_cflag);
}

TEST_F(FossilLine, PtyCarriesEveryByteUnchangedBothWays) {
    PtyPair P = Pty();
    MakeCooked(P);
    ASSERT_EQ(Initialise(P.Slave), FossilSignature);
    EXPECT_TRUE(Carrier());
    std::string All;
    for (int Ch = 0; Ch < 256; ++Ch) {
        All += static_cast<char>(Ch);
    }
    All += "\r\n\xff\xff\r";
    Send(All);
    EXPECT_TRUE(OutputEmpty());
    EXPECT_EQ(ReadBytes(P.Master, All.size()), All);
    WriteAll(P.Master, All);
    // Look-ahead shows the next byte and leaves it there.
    EXPECT_EQ(ReceiveBytes(0), "");
    ASSERT_EQ(ReceiveBytes(All.size()), All);
    EXPECT_EQ(Call(FossilLookAhead), FossilNothing);
}

TEST_F(FossilLine, HeldOutputLeavesAtEveryCallButTransmit) {
    PtyPair P = Pty();
    ASSERT_EQ(Initialise(P.Slave), FossilSignature);
    struct Case {
        const char* What;
        std::function<void()> Flush;
    };
    const Case Cases[] = {
        {"status", [] { Call(FossilStatus); }},
        {"look-ahead", [] { Call(FossilLookAhead); }},
        {"purge input", [] { Call(FossilPurgeInput); }},
        {"DTR raised", [] { Call(FossilDtr, 1); }},
        {"flow control", [] { Call(FossilFlowControl, 0xF0); }},
        {"a delay", [] { DelayMs(1); }},
        {"an idle wait", [] { IdleUntilInput(); }},
        {"the drain wait", [] { IdleWhileDraining(); }},
        {"de-initialise", [] { Call(FossilDeinitialise); }},
    };
    for (const Case& C : Cases) {
        const std::string Text = std::string("<") + C.What + ">";
        Send(Text);
        C.Flush();
        EXPECT_EQ(ReadBytes(P.Master, Text.size()), Text);
    }
}

TEST_F(FossilLine, PurgesDiscardWhatWaits) {
    PtyPair P = Pty();
    ASSERT_EQ(Initialise(P.Slave), FossilSignature);
    WriteAll(P.Master, "typed ahead");
    for (int Pass = 0; Pass < WaitMs / 10 && Call(FossilLookAhead) == FossilNothing; ++Pass) {
        usleep(10000);
    }
    ASSERT_EQ(Call(FossilLookAhead), 't');
    Call(FossilPurgeInput);
    EXPECT_EQ(Call(FossilLookAhead), FossilNothing);
    // Output discarded before it left: nothing reaches the caller.
    Send("discarded");
    Call(FossilPurgeOutput);
    Send("kept");
    Call(FossilStatus);
    EXPECT_EQ(ReadBytes(P.Master, 4), "kept");
}

TEST_F(FossilLine, PtyCarrierGoesWithTheCallersEnd) {
    PtyPair P = Pty();
    ASSERT_EQ(Initialise(P.Slave), FossilSignature);
    ASSERT_TRUE(Carrier());
    close(P.Master);
    Open.clear();
    EXPECT_FALSE(Carrier());
    // A dead line takes bytes without blocking and counts as drained.
    Send(std::string(200000, 'x'));
    EXPECT_TRUE(OutputEmpty());
    EXPECT_EQ(Call(FossilLookAhead), FossilNothing);
    EXPECT_EQ(FossilPollFd(), -1);
}

TEST_F(FossilLine, LoweringDtrHangsUpAPty) {
    PtyPair P = Pty();
    ASSERT_EQ(Initialise(P.Slave), FossilSignature);
    Send("bye");
    Call(FossilDtr, 0);
    DelayMs(100);
    Call(FossilDtr, 1);
    EXPECT_FALSE(Carrier());
    EXPECT_EQ(ReadBytes(P.Master, 3), "bye");
    EXPECT_TRUE(SeesHangup(P.Master));
}

TEST_F(FossilLine, TelnetConnectionIsFilteredBothWays) {
    int Ends[2];
    ASSERT_TRUE(TcpPair(Ends));
    Open = {Ends[0], Ends[1]};
    ASSERT_EQ(Initialise(FdSetting(Ends[0])), FossilSignature);
    // What a telnet client sends: negotiation, a terminal-type answer, a
    // doubled 255, and CR NUL / CR LF line ends - split over two writes.
    WriteAll(Ends[1], "\xff\xfb\x18\xff\xfd\x01"
                      "A\xff\xfa\x18");
    std::string Got = ReceiveBytes(1);
    WriteAll(Ends[1], std::string("\x00"
                                  "ANSI\xff\xf0"
                                  "B\xff\xff"
                                  "C\r\x00"
                                  "D\r\nE",
                                  17));
    Got += ReceiveBytes(7 - Got.size());
    EXPECT_EQ(Got, "AB\xff"
                   "C\rD\rE");
    Send("x\xffy");
    Call(FossilStatus);
    EXPECT_EQ(ReadBytes(Ends[1], 4), "x\xff\xffy");
    // Purging input keeps the filter's place: a command cut in two by the
    // purge does not leak its second half.
    WriteAll(Ends[1], "junk\xff");
    for (int Pass = 0; Pass < 100 && Call(FossilLookAhead) == FossilNothing; ++Pass) {
        usleep(10000);
    }
    Call(FossilPurgeInput);
    WriteAll(Ends[1], "\xfb\x01"
                      "F");
    EXPECT_EQ(ReceiveBytes(1), "F");
    // Held bytes leave at once while the door has the connection; the
    // connection is put back as it was found.
    EXPECT_EQ(NoDelay(Ends[0]), 1);
    Call(FossilDeinitialise);
    EXPECT_EQ(NoDelay(Ends[0]), 0);
}

// What a telnet end would take for commands, a doubled 255 and CR NUL.
const std::string TelnetLooking("\xff\xfb\x01"
                                "A\xff\xff\r\x00"
                                "B\xff",
                                10);

// The TCP connection a raw line is on carries every byte as it is, both
// ways, with no Nagle delay while the service has it.
void ExpectRawBothWays(int Door, int Caller) {
    EXPECT_TRUE(Carrier());
    WriteAll(Caller, TelnetLooking);
    EXPECT_EQ(ReceiveBytes(TelnetLooking.size()), TelnetLooking);
    Send(TelnetLooking);
    Call(FossilStatus);
    EXPECT_EQ(ReadBytes(Caller, TelnetLooking.size()), TelnetLooking);
    EXPECT_EQ(NoDelay(Door), 1);
}

TEST_F(FossilLine, RawInheritedSocketPassesEveryByte) {
    int Ends[2];
    ASSERT_TRUE(TcpPair(Ends));
    Open = {Ends[0], Ends[1]};
    ASSERT_EQ(Initialise(FdSetting(Ends[0]) + ",raw"), FossilSignature);
    ExpectRawBothWays(Ends[0], Ends[1]);
    // Put back as it was found, and still the BBS's.
    Call(FossilDeinitialise);
    EXPECT_EQ(NoDelay(Ends[0]), 0);
    EXPECT_NE(fcntl(Ends[0], F_GETFD), -1);
}

TEST_F(FossilLine, ConnectDialsTheAddressAndHangsUpByClosing) {
    struct Case {
        const char* What;
        TcpFamily Family;
        const char* Host;
        bool Drop; // the door lowers DTR; else the service closes the line
    };
    const Case Cases[] = {
        {"IPv4, closed by the service", TcpFamily::V4, "127.0.0.1", false},
        {"IPv6 in brackets, DTR lowered", TcpFamily::V6, "[::1]", true},
        {"a name, DTR lowered", TcpFamily::V4, "localhost", true},
    };
    for (const Case& C : Cases) {
        SCOPED_TRACE(C.What);
        int Port = 0;
        const int Listener = TcpLoopbackListener(C.Family, Port);
        if (Listener < 0) {
            continue; // no IPv6 loopback on this machine
        }
        Open.push_back(Listener);
        LocalScreenLines Screen;
        const std::string Setting = std::string("connect:") + C.Host + ":" + std::to_string(Port);
        ASSERT_EQ(Initialise(Setting), FossilSignature);
        const int Caller = TcpAcceptWithin(Listener, WaitMs);
        ASSERT_GE(Caller, 0);
        Open.push_back(Caller);
        ExpectRawBothWays(FossilPollFd(), Caller);
        if (C.Drop) {
            Call(FossilDtr, 0);
            EXPECT_FALSE(Carrier());
        } else {
            Call(FossilDeinitialise);
        }
        EXPECT_TRUE(SeesHangup(Caller));
        Call(FossilDeinitialise);
        EXPECT_EQ(ShownLines, std::vector<std::string>{});
    }
}

TEST_F(FossilLine, ConnectionThatCannotBeMadeLeavesThePortWithoutALine) {
    // A port nobody listens on any more.
    int Port = 0;
    close(TcpLoopbackListener(TcpFamily::V4, Port));
    LocalScreenLines Screen;
    EXPECT_NE(Initialise("connect:127.0.0.1:" + std::to_string(Port)), FossilSignature);
    EXPECT_FALSE(Carrier());
    EXPECT_EQ(ShownLines, std::vector<std::string>{"QUORIX_COM10: cannot connect to 127.0.0.1:" +
                                                   std::to_string(Port) + ": Connection refused"});
}

TEST_F(FossilLine, UnixSocketPassesEveryByte) {
    int Pair[2];
    ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, Pair), 0);
    Open = {Pair[0], Pair[1]};
    ASSERT_EQ(Initialise(FdSetting(Pair[0])), FossilSignature);
    const std::string Bytes("\xff\xfb\x01\r\n\r\x00z", 8);
    WriteAll(Pair[1], Bytes);
    EXPECT_EQ(ReceiveBytes(Bytes.size()), Bytes);
    Send(Bytes);
    // Not drained while the caller has not taken the bytes.
    EXPECT_FALSE(OutputEmpty());
    EXPECT_EQ(ReadBytes(Pair[1], Bytes.size()), Bytes);
    EXPECT_TRUE(OutputEmpty());
}

// A pause waits for what it follows to leave the door. On TCP that is when
// the kernel has sent it, the caller's acknowledgement not waited for: done
// at once though he has read nothing, but not while his full window holds
// the bytes here.
TEST_F(FossilLine, TcpOutputHasLeftOnceSentNotOnceAcknowledged) {
    int Ends[2];
    ASSERT_TRUE(TcpLoopbackPair(Ends, 4096));
    Open = {Ends[0], Ends[1]};
    ASSERT_EQ(Initialise(FdSetting(Ends[0]) + ",raw"), FossilSignature);
    // A screen, then his key, as in a call: his end now keeps its
    // acknowledgement back for an answer to carry it.
    for (int Round = 0; Round < 2; ++Round) {
        Send("s");
        Call(FossilStatus);
        EXPECT_EQ(ReadBytes(Ends[1], 1), "s");
        WriteAll(Ends[1], "k");
        EXPECT_EQ(ReceiveBytes(1), "k");
    }
    Send("x");
    EXPECT_TRUE(OutputEmpty());
    const std::string Screen(32 * 1024, 'y');
    Send(Screen);
    EXPECT_FALSE(OutputEmpty());
    EXPECT_EQ(ReadBytes(Ends[1], 1 + Screen.size()), "x" + Screen);
    bool Left = false;
    for (int Pass = 0; Pass < WaitMs / 10 && !Left; ++Pass) {
        Left = OutputEmpty();
        if (!Left) {
            DelayMs(10);
        }
    }
    EXPECT_TRUE(Left);
}

TEST_F(FossilLine, SocketCarrierAndHangUp) {
    struct Case {
        const char* What;
        std::function<void(int Caller)> Drop; // null: the door lowers DTR
    };
    const Case Cases[] = {
        {"caller closes", [](int Caller) { close(Caller); }},
        {"caller shuts down its sending side", [](int Caller) { shutdown(Caller, SHUT_WR); }},
        {"door lowers DTR", nullptr},
    };
    for (const Case& C : Cases) {
        SCOPED_TRACE(C.What);
        int Ends[2];
        ASSERT_TRUE(TcpPair(Ends));
        ASSERT_EQ(Initialise(FdSetting(Ends[0])), FossilSignature);
        ASSERT_TRUE(Carrier());
        if (C.Drop) {
            C.Drop(Ends[1]);
            // The carrier goes once the service sees the end.
            bool Gone = false;
            for (int Pass = 0; Pass < 100 && !Gone; ++Pass) {
                Gone = !Carrier();
                if (!Gone) {
                    IdleUntilInput();
                }
            }
            EXPECT_TRUE(Gone);
        } else {
            Call(FossilDtr, 0);
            EXPECT_FALSE(Carrier());
            EXPECT_TRUE(SeesHangup(Ends[1]));
            // The inherited number stays taken, so no file lands on it.
            EXPECT_NE(fcntl(Ends[0], F_GETFD), -1);
            close(Ends[1]);
        }
        Call(FossilDeinitialise);
        close(Ends[0]);
    }
}

TEST_F(FossilLine, DeinitialiseClosesOnlyWhatTheServiceOpened) {
    // An inherited descriptor stays open, blocking again as it was given.
    int Pair[2];
    ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, Pair), 0);
    Open = {Pair[0], Pair[1]};
    ASSERT_EQ(Initialise(FdSetting(Pair[0])), FossilSignature);
    EXPECT_NE(fcntl(Pair[0], F_GETFL) & O_NONBLOCK, 0);
    Call(FossilDeinitialise);
    EXPECT_EQ(fcntl(Pair[0], F_GETFL) & O_NONBLOCK, 0);
    WriteAll(Pair[1], "still here");
    char Buffer[16];
    EXPECT_EQ(read(Pair[0], Buffer, sizeof Buffer), 10);
    // A device the service opened itself is closed: the caller's end sees it.
    PtyPair P = Pty();
    ASSERT_EQ(Initialise(P.Slave), FossilSignature);
    Call(FossilDeinitialise);
    EXPECT_TRUE(SeesHangup(P.Master));
    // Closed twice: the second time does nothing.
    Call(FossilDeinitialise);
}

TEST_F(FossilLine, StdioLineInAChild) {
    int Pair[2];
    ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, Pair), 0);
    Open = {Pair[0], Pair[1]};
    pid_t Pid = fork();
    if (Pid == 0) {
        dup2(Pair[0], 0);
        dup2(Pair[0], 1);
        setenv(Variable, "stdio", 1);
        if (Call(FossilInitialise) != FossilSignature) {
            _exit(10);
        }
        Send("hello");
        std::string Got = ReceiveBytes(2);
        Call(FossilDeinitialise);
        // Standard output is still there for the BBS.
        _exit(Got == "ok" && write(1, "!", 1) == 1 ? 0 : 11);
    }
    EXPECT_EQ(ReadBytes(Pair[1], 5), "hello");
    WriteAll(Pair[1], "ok");
    EXPECT_EQ(ReadBytes(Pair[1], 1), "!");
    int Status = 0;
    waitpid(Pid, &Status, 0);
    EXPECT_EQ(WIFEXITED(Status) ? WEXITSTATUS(Status) : -1, 0);
}

TEST_F(FossilLine, CallerOnTheDoorsOwnTerminalIsServedOnce) {
    PtyPair P = Pty();
    int Report[2];
    ASSERT_EQ(pipe(Report), 0);
    Open.push_back(Report[0]);
    Open.push_back(Report[1]);
    pid_t Pid = fork();
    if (Pid == 0) {
        int Terminal = TakeAsControllingTerminal(P);
        dup2(Terminal, 0);
        dup2(Terminal, 1);
        close(Terminal);
        // The local screen works, and so does the keyboard, until the line
        // turns out to be the same terminal.
        LocalConsoleWrite('A');
        ConsoleFlush();
        KeyboardStart();
        setenv(Variable, "stdio", 1);
        char Result = '0';
        if (KeyboardPollFd() < 0 || Call(FossilInitialise) != FossilSignature) {
            Result = '1';
        } else if (KeyboardPollFd() != -1) {
            Result = '2';
        } else {
            LocalConsoleWrite('L');
            Send("R");
            Call(FossilStatus);
            std::string Got = ReceiveBytes(1);
            if (Got != "k" || LocalKeyPressed()) {
                Result = '3';
            }
        }
        Call(FossilDeinitialise);
        write(Report[1], &Result, 1);
        _exit(0);
    }
    // The local screen's 'A', then only the caller's 'R'.
    EXPECT_EQ(ReadBytes(P.Master, 2), "AR");
    WriteAll(P.Master, "k");
    EXPECT_EQ(ReadBytes(Report[0], 1), "0");
    waitpid(Pid, nullptr, 0);
}

TEST_F(FossilLine, HangupSignalIsACarrierLoss) {
    PtyPair P = Pty();
    int Code = InChild([&] {
        setenv(Variable, P.Slave.c_str(), 1);
        if (Call(FossilInitialise) != FossilSignature || !Carrier()) {
            return 10;
        }
        raise(SIGHUP);
        return Carrier() ? 11 : 0;
    });
    EXPECT_EQ(Code, 0);
}

TEST_F(FossilLine, TerminationPutsBothTerminalsBack) {
    PtyPair Local = Pty();
    PtyPair Caller = Pty();
    MakeCooked(Local);
    MakeCooked(Caller);
    int Ready[2];
    ASSERT_EQ(pipe(Ready), 0);
    Open.push_back(Ready[0]);
    Open.push_back(Ready[1]);
    pid_t Pid = fork();
    if (Pid == 0) {
        TakeAsControllingTerminal(Local);
        setenv(Variable, Caller.Slave.c_str(), 1);
        KeyboardStart();
        Call(FossilInitialise);
        write(Ready[1], "r", 1);
        for (;;) {
            pause();
        }
    }
    ASSERT_EQ(ReadBytes(Ready[0], 1), "r");
    EXPECT_FALSE(IsCooked(PtyPairSettings(Local)));
    EXPECT_FALSE(IsCooked(PtyPairSettings(Caller)));
    kill(Pid, SIGTERM);
    int Status = 0;
    waitpid(Pid, &Status, 0);
    EXPECT_TRUE(WIFSIGNALED(Status) && WTERMSIG(Status) == SIGTERM);
    EXPECT_TRUE(IsCooked(PtyPairSettings(Local)));
    EXPECT_TRUE(IsCooked(PtyPairSettings(Caller)));
}

TEST_F(FossilLine, LocalKeyboardIsRawAndGivesPcKeys) {
    PtyPair Local = Pty();
    MakeCooked(Local);
    int Report[2];
    ASSERT_EQ(pipe(Report), 0);
    Open.push_back(Report[0]);
    Open.push_back(Report[1]);
    pid_t Pid = fork();
    if (Pid == 0) {
        TakeAsControllingTerminal(Local);
        KeyboardStart();
        write(Report[1], "r", 1);
        std::string Keys;
        while (Keys.size() < 6) {
            if (LocalKeyPressed()) {
                Keys += static_cast<char>(LocalReadKey());
            } else {
                IdleUntilInput();
            }
        }
        write(Report[1], Keys.data(), Keys.size());
        // The run-time error stop still puts the terminal back.
        RunError(DosFileNotFound, "open KEYS.TST");
    }
    ASSERT_EQ(ReadBytes(Report[0], 1), "r");
    const termios Raw = PtyPairSettings(Local);
    EXPECT_EQ(Raw.c_lflag & (ICANON | ECHO | ISIG), 0u);
    // Up, a letter, Enter as CR, the erase key as BS, and a lone ESC last.
    termios Erase = PtyPairSettings(Local);
    WriteAll(Local.Master,
             std::string("\x1b[Ax\r") + static_cast<char>(Erase.c_cc[VERASE]) + "\x1b");
    EXPECT_EQ(ReadBytes(Report[0], 6), std::string("\0\x48x\r\b\x1b", 6));
    int Status = 0;
    waitpid(Pid, &Status, 0);
    EXPECT_EQ(WIFEXITED(Status) ? WEXITSTATUS(Status) : -1, DosFileNotFound);
    EXPECT_TRUE(IsCooked(PtyPairSettings(Local)));
    // Nothing typed was echoed by the terminal itself.
    EXPECT_EQ(ReadBytes(Local.Master, 17).find('x'), std::string::npos);
}

} // namespace
