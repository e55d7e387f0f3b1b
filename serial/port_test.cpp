// The port module over the FOSSIL service, with a pseudo-terminal as the
// caller's line (QUORIX_COM<N>), and its Closed state where no line serves.
#include "serial/port.h"

#include <cstdlib>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <string>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include "platform/delay.h"
#include "platform/exit_chain.h"
#include "platform/run_error.h"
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

class Port : public ::testing::Test {
  protected:
    void TearDown() override {
        PortClose();
        for (const char* Name : {"QUORIX_COM1", "QUORIX_COM2", "QUORIX_COM3", "QUORIX_COM5"}) {
            unsetenv(Name);
        }
        if (Pty.Master >= 0) {
            close(Pty.Master);
        }
    }
    void ServeWithPty(const char* Variable) {
        Pty = PtyPairOpen();
        setenv(Variable, Pty.Slave.c_str(), 1);
    }
    PtyPair Pty;
};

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
    ServeWithPty("QUORIX_COM3");
    struct Case {
        std::uint16_t Number;
        bool TryFossil;
        std::uint16_t Result;
    };
    const Case Cases[] = {
        {0, true, PortBadNumber}, // no port 0 on the FOSSIL path either
        {5, true, PortBadNumber}, // no line for port 5
        {2, true, PortNoUart},    // a line that cannot be opened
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

TEST_F(Port, HangUpDropsTheCaller) {
    ServeWithPty("QUORIX_COM1");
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

TEST_F(Port, RunErrorStopClosesThePortThroughTheExitChain) {
    ServeWithPty("QUORIX_COM1");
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

} // namespace
