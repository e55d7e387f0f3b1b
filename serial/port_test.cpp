// The port module over the FOSSIL service and over the built-in UART driver
// ("uart:" before the line), with a pseudo-terminal as the caller's line
// (QUORIX_COM<N>), and its Closed state where no line serves.
#include "serial/port.h"

#include <cstdlib>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <string>
#include <sys/socket.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include "platform/os/delay.h"
#include "platform/os/exit_chain.h"
#include "platform/os/run_error.h"
#include "platform/pc/io_ports.h"
#include "platform/pc/uart_model.h"
#include "tests/support/pty_pair.h"

namespace {

constexpr int WaitMs = 5000; // only ever a limit for data that must come

void SetSlaveFlags(const PtyPair& Pty, tcflag_t Input, tcflag_t Local) {
    int Fd = open(Pty.Slave.c_str(), O_RDWR | O_NOCTTY);
    termios Settings{};
    tcgetattr(Fd, &Settings);
    Settings.c_iflag |= Input;
    Settings.c_lflag |= Local;
    tcsetattr(Fd, TCSANOW, &Settings);
    close(Fd);
}

// Reads the caller's end until Size bytes came or it ended.
std::string ReadBytes(int Fd, std::size_t Size) {
    std::string Got;
    while (Got.size() < Size) {
        pollfd Wait{Fd, POLLIN, 0};
        char Buffer[256];
        ssize_t N = 0;
        if (poll(&Wait, 1, WaitMs) <= 0 || (N = read(Fd, Buffer, sizeof Buffer)) <= 0) {
            break;
        }
        Got.append(Buffer, static_cast<std::size_t>(N));
    }
    return Got;
}

bool SeesHangup(int Fd) {
    pollfd Wait{Fd, POLLIN, 0};
    char Buffer[256];
    while (poll(&Wait, 1, WaitMs) > 0) {
        if ((Wait.revents & POLLIN) == 0 || read(Fd, Buffer, sizeof Buffer) <= 0) {
            return true;
        }
    }
    return false;
}

enum class BackEnd { Fossil, Uart };

class Port : public ::testing::Test {
  protected:
    void SetUp() override { UartModelReset(); }
    void TearDown() override {
        PortClose();
        // The program's end: the built-in UART's line is let go.
        UartModelReset();
        for (const char* Name : {"QUORIX_COM1", "QUORIX_COM2", "QUORIX_COM3", "QUORIX_COM5"}) {
            unsetenv(Name);
        }
        if (Pty.Master >= 0) {
            close(Pty.Master);
        }
    }
    void ServeWithPty(const char* Variable, BackEnd Over = BackEnd::Fossil) {
        Pty = PtyPairOpen();
        setenv(Variable, ((Over == BackEnd::Uart ? "uart:" : "") + Pty.Slave).c_str(), 1);
    }
    PtyPair Pty;
};

// Tests that run over both back ends.
class PortLine : public Port, public ::testing::WithParamInterface<BackEnd> {};
INSTANTIATE_TEST_SUITE_P(, PortLine, ::testing::Values(BackEnd::Fossil, BackEnd::Uart),
                         [](const ::testing::TestParamInfo<BackEnd>& Info) {
                             return Info.param == BackEnd::Uart ? "Uart" : "Fossil";
                         });

void ExpectClosedAnswers() {
    EXPECT_FALSE(PortCarrier());
    EXPECT_TRUE(PortInputEmpty());
    EXPECT_EQ(PortReceive(), 0);
    EXPECT_TRUE(PortCanSend());
    EXPECT_TRUE(PortOutputDrained());
    PortSend('x');
    PortPurgeInput();
    PortPurgeOutput();
    PortLowerDtr();
    PortRaiseDtr();
    PortClose();
    PortClose();
}

TEST_F(Port, WithoutALineThePortStaysClosed) {
    setenv("QUORIX_COM2", "/nonexistent/ttyS1", 1);
    setenv("QUORIX_COM1", "uart:/nonexistent/ttyS0", 1);
    setenv("QUORIX_COM5", "uart:/dev/null", 1);
    ServeWithPty("QUORIX_COM3");
    struct Case {
        std::uint16_t Number;
        bool TryFossil;
        std::uint16_t Result;
    };
    const Case Cases[] = {
        {0, true, PortBadNumber}, // no port 0 on the FOSSIL path either
        {5, true, PortBadNumber}, // a line for the UART, but no UART for port 5
        {2, true, PortNoUart},    // a line that cannot be opened
        {1, true, PortNoUart},    // a UART line that cannot be opened: no UART answers
        {3, false, PortNoUart},   // a line is there, but no FOSSIL is asked
    };
    for (const Case& C : Cases) {
        SCOPED_TRACE(C.Number);
        std::uint16_t Result = 99;
        PortOpen(C.Number, Result, C.TryFossil);
        EXPECT_EQ(Result, C.Result);
        ExpectClosedAnswers();
    }
}

TEST_F(Port, FossilServesThePortUntilClosed) {
    ServeWithPty("QUORIX_COM3");
    SetSlaveFlags(Pty, IXON | IXOFF, ICANON | ECHO);
    std::uint16_t Result = 99;
    PortOpen(3, Result, true);
    ASSERT_EQ(Result, PortOpened);
    EXPECT_TRUE(PortCarrier());
    // Opened with all flow control off: ^S and ^Q are the caller's bytes.
    EXPECT_EQ(PtyPairSettings(Pty).c_iflag & (IXON | IXOFF), 0u);
    // A second open keeps the binding.
    PortOpen(3, Result, true);
    EXPECT_EQ(Result, PortOpened);

    for (char Ch : std::string("hi\x13\xff")) {
        EXPECT_TRUE(PortCanSend());
        PortSend(static_cast<std::uint8_t>(Ch));
    }
    EXPECT_TRUE(PortOutputDrained());
    EXPECT_EQ(ReadBytes(Pty.Master, 4), "hi\x13\xff");

    // Nothing waiting answers 0 at once, as does a received zero byte.
    EXPECT_TRUE(PortInputEmpty());
    EXPECT_EQ(PortReceive(), 0);
    ASSERT_EQ(write(Pty.Master, "a\0\x11", 3), 3);
    std::string Got;
    for (int Pass = 0; Got.size() < 3 && Pass < WaitMs / 10; ++Pass) {
        if (PortInputEmpty()) {
            usleep(10000);
        } else {
            Got += static_cast<char>(PortReceive());
        }
    }
    EXPECT_EQ(Got, std::string("a\0\x11", 3));
    EXPECT_TRUE(PortInputEmpty());

    PortClose();
    EXPECT_TRUE(SeesHangup(Pty.Master));
    ExpectClosedAnswers();
}

TEST_P(PortLine, HangUpDropsTheCaller) {
    ServeWithPty("QUORIX_COM1", GetParam());
    std::uint16_t Result = 99;
    PortOpen(1, Result, true);
    ASSERT_EQ(Result, PortOpened);
    PortSend('!');
    PortLowerDtr();
    DelayMs(100);
    PortRaiseDtr();
    EXPECT_FALSE(PortCarrier());
    EXPECT_TRUE(PortOutputDrained());
    EXPECT_EQ(ReadBytes(Pty.Master, 1), "!");
    EXPECT_TRUE(SeesHangup(Pty.Master));
}

int MarkerPipe = -1;
void MarkerExitProc() {
    (void)!write(MarkerPipe, "m", 1);
}

TEST_P(PortLine, RunErrorStopClosesThePortThroughTheExitChain) {
    ServeWithPty("QUORIX_COM1", GetParam());
    SetSlaveFlags(Pty, IXON, ICANON | ECHO);
    int Marker[2];
    ASSERT_EQ(pipe(Marker), 0);
    pid_t Pid = fork();
    if (Pid == 0) {
        MarkerPipe = Marker[1];
        ExitProc = MarkerExitProc;
        PortInstallExitHook();
        std::uint16_t Result = 99;
        PortOpen(1, Result, true);
        PortSend('z');
        RunError(DosReadFault, "read TEST.DAT");
    }
    close(Marker[1]);
    int Status = 0;
    waitpid(Pid, &Status, 0);
    EXPECT_EQ(WIFEXITED(Status) ? WEXITSTATUS(Status) : -1, DosReadFault);
    // The byte still left, the line was let go and put back, and the exit
    // procedure installed before the port's ran after it.
    EXPECT_EQ(ReadBytes(Pty.Master, 1), "z");
    EXPECT_TRUE(SeesHangup(Pty.Master));
    const termios After = PtyPairSettings(Pty);
    EXPECT_EQ(After.c_lflag & (ICANON | ECHO), static_cast<tcflag_t>(ICANON | ECHO));
    EXPECT_NE(After.c_iflag & IXON, 0u);
    EXPECT_EQ(ReadBytes(Marker[0], 1), "m");
    close(Marker[0]);
}

TEST_F(Port, BuiltInDriverServesAUartLine) {
    ServeWithPty("QUORIX_COM3", BackEnd::Uart);
    SetSlaveFlags(Pty, IXON | IXOFF, ICANON | ECHO);
    const termios Before = PtyPairSettings(Pty);
    // The FOSSIL is asked and declines: the driver takes the port.
    std::uint16_t Result = 99;
    PortOpen(3, Result, true);
    ASSERT_EQ(Result, PortOpened);
    EXPECT_NE(GetInterruptVector(0x0C), nullptr);
    EXPECT_TRUE(PortCarrier());
    const termios Raw = PtyPairSettings(Pty);
    EXPECT_EQ(Raw.c_iflag & (IXON | IXOFF), 0u);
    EXPECT_EQ(Raw.c_lflag & (ICANON | ECHO), 0u);

    const std::string Out = "hi\x13\xff\0" + std::string(3000, '.');
    for (char Ch : Out) {
        PortSend(static_cast<std::uint8_t>(Ch));
    }
    // Waits of the door hand the line what was sent.
    while (!PortOutputDrained()) {
        DelayMs(1);
    }
    DelayMs(1);
    EXPECT_EQ(ReadBytes(Pty.Master, Out.size()), Out);
    ASSERT_EQ(write(Pty.Master, "a\0\x11", 3), 3);
    std::string Got;
    for (int Pass = 0; Got.size() < 3 && Pass < WaitMs / 10; ++Pass) {
        if (PortInputEmpty()) {
            usleep(10000);
        } else {
            Got += static_cast<char>(PortReceive());
        }
    }
    EXPECT_EQ(Got, std::string("a\0\x11", 3));

    // The close leaves DTR as the BBS had it, so the caller stays on the
    // line; the program's end puts the line back.
    PortClose();
    EXPECT_FALSE(PortCarrier());
    pollfd Wait{Pty.Master, POLLIN, 0};
    EXPECT_EQ(poll(&Wait, 1, 100), 0);
    UartModelReset();
    EXPECT_TRUE(SeesHangup(Pty.Master));
    const termios After = PtyPairSettings(Pty);
    EXPECT_EQ(After.c_lflag, Before.c_lflag);
    EXPECT_EQ(After.c_iflag, Before.c_iflag);
}

TEST_F(Port, BuiltInDriverOnStandardInputAndOutput) {
    int Pair[2];
    ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, Pair), 0);
    pid_t Pid = fork();
    if (Pid == 0) {
        dup2(Pair[0], 0);
        dup2(Pair[0], 1);
        setenv("QUORIX_COM4", "uart:stdio", 1);
        PortInstallExitHook();
        std::uint16_t Result = 99;
        PortOpen(4, Result, true);
        for (char Ch : std::string("hello")) {
            PortSend(static_cast<std::uint8_t>(Ch));
        }
        std::string Got;
        while (Result == PortOpened && Got.size() < 2 && PortCarrier()) {
            if (PortInputEmpty()) {
                DelayMs(10);
            } else {
                Got += static_cast<char>(PortReceive());
            }
        }
        Halt(Got == "ok" ? 0 : 10);
    }
    close(Pair[0]);
    EXPECT_EQ(ReadBytes(Pair[1], 5), "hello");
    ASSERT_EQ(write(Pair[1], "ok", 2), 2);
    int Status = 0;
    waitpid(Pid, &Status, 0);
    EXPECT_EQ(WIFEXITED(Status) ? WEXITSTATUS(Status) : -1, 0);
    close(Pair[1]);
}

TEST_F(Port, BuiltInDriverSeesTheCallerHangUp) {
    ServeWithPty("QUORIX_COM2", BackEnd::Uart);
    std::uint16_t Result = 99;
    PortOpen(2, Result, true);
    ASSERT_EQ(Result, PortOpened);
    ASSERT_TRUE(PortCarrier());
    close(Pty.Master);
    Pty.Master = -1;
    bool Gone = false;
    for (int Pass = 0; Pass < WaitMs / 10 && !Gone; ++Pass) {
        Gone = !PortCarrier();
        usleep(10000);
    }
    EXPECT_TRUE(Gone);
    // Sending to a caller who is gone never blocks.
    for (int I = 0; I < 100000; ++I) {
        PortSend('x');
    }
    while (!PortOutputDrained()) {
        DelayMs(1);
    }
}

} // namespace
