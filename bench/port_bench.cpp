// quorix-bench-port: what the caller's line costs the door on Linux.
//
//  1. CPU seconds used by the door while it waits SECONDS (default 10) in
//     GetKey for a key from a caller on a pty - local screen and keyboard on
//     a second pty - next to the CPU seconds of `sleep SECONDS`, run at the
//     same time; and how soon the key, once sent, is answered.
//  2. A 64 KiB ANSI screen to a caller, from the caller's key to the last
//     byte at the caller's end: the door (waiting for the key at the port,
//     then DoorWrite of the screen through the FOSSIL service) next to a
//     program that reads the key and makes one write of the same bytes. On
//     a pty and on a TCP connection; the door with no local screen, then
//     with its local screen on a pty showing the bytes as they are (the C
//     locale), and once more in UTF-8, where it draws each byte of the upper
//     half as two or three. Beside the C-locale door, the floors of drawing
//     the bytes on a local pty at all: two programs each making one write at
//     once, one to the line and one to the local pty, and one program
//     writing both in the door's order without ever waiting on one side
//     while the other could take bytes. All runs of a row are taken in turn.
//
//     quorix-bench-port [SECONDS] [RUNS]      (RUNS of part 2, default 50)
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <string>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

#include "bench/bench_stats.h"
#include "bench/door_side.h"
#include "platform/os/idle.h"
#include "serial/port.h"
#include "term/door_output.h"
#include "tests/support/back_ends.h"
#include "tests/support/pty_pair.h"
#include "tests/support/tcp_pair.h"

namespace {

using Clock = BenchClock;

void WaitingForAKey(int Seconds) {
    // The door ends as soon as it has the key: its end is the answer.
    BenchWaitingDoor Door = BenchStartWaitingDoor(PortBackEnd::Fossil, BenchDoorEnd::AtOnce);
    pid_t Sleep = fork();
    if (Sleep == 0) {
        const std::string Text = std::to_string(Seconds);
        execlp("sleep", "sleep", Text.c_str(), static_cast<char*>(nullptr));
        _exit(127);
    }
    BenchDrain({Door.Local.Master, Door.Caller.Master}, -1, 0, Seconds * 1000);
    const auto Sent = Clock::now();
    (void)!write(Door.Caller.Master, "k", 1);
    int Status = 0;
    rusage DoorUsage{};
    wait4(Door.Pid, &Status, 0, &DoorUsage);
    const auto Answered = Clock::now();
    const bool DoorOk = WIFEXITED(Status) && WEXITSTATUS(Status) == 0;
    rusage SleepUsage{};
    wait4(Sleep, &Status, 0, &SleepUsage);
    const double DoorCpu = BenchCpuSeconds(DoorUsage);
    std::printf("Waiting %d s for a key (GetKey, caller on a pty, local keyboard on a pty)\n",
                Seconds);
    std::printf("  %-28s %8.3f s CPU  (%.3f%% of a core)%s\n", "door:", DoorCpu,
                100.0 * DoorCpu / Seconds, DoorOk ? "" : "  [the door did not take the key]");
    std::printf("  %-28s %8.3f s CPU\n", ("sleep " + std::to_string(Seconds) + ":").c_str(),
                BenchCpuSeconds(SleepUsage));
    std::printf("  %-28s %8.3f ms\n", "key sent to door ended:",
                std::chrono::duration<double, std::milli>(Answered - Sent).count());
    BenchClosePty(Door.Local);
    BenchClosePty(Door.Caller);
}

// The caller's line of one run: a pty, or a TCP connection on the loopback
// interface. Door is the door's end (a pty slave path, or a descriptor it
// inherits); Caller the benchmark's end.
struct Line {
    bool Tcp = false;
    PtyPair Pty{};
    int DoorFd = -1;
    int Caller = -1;
};

Line OpenLine(bool Tcp) {
    Line L;
    L.Tcp = Tcp;
    if (!Tcp) {
        L.Pty = BenchOpenPty();
        L.Caller = L.Pty.Master;
        return L;
    }
    int Ends[2];
    if (!TcpLoopbackPair(Ends)) {
        std::perror("loopback connection");
        std::exit(2);
    }
    // The door inherits its end.
    L.DoorFd = Ends[0];
    L.Caller = Ends[1];
    return L;
}

void CloseLine(Line& L) {
    close(L.Caller);
    if (L.DoorFd >= 0) {
        close(L.DoorFd);
    }
}

// The program's end of the line, as a blocking descriptor. On TCP it sends
// without Nagle's delay, as the door's end does: with the delay its last
// segment would wait for the caller's delayed acknowledgement of the first,
// some 40 ms, and the reference would be no floor at all.
int ProgramEnd(const Line& L) {
    if (L.Tcp) {
        int On = 1;
        setsockopt(L.DoorFd, IPPROTO_TCP, TCP_NODELAY, &On, sizeof On);
        return L.DoorFd;
    }
    return open(L.Pty.Slave.c_str(), O_RDWR | O_NOCTTY);
}

// Who sends the screen: the reference program, or the door with its local
// screen on a pty in the C locale, in UTF-8, or with no local screen at all
// (no controlling terminal, as when the caller's line is the door's own
// terminal). TwoWriters is the floor of any program that shows the screen
// on a local pty as well: the reference program, and at the same moment a
// program of its own making one write of the bytes to the local screen, with
// no order kept between the two. InOrder is the floor of keeping the door's
// order - no byte on the line before the local screen has taken it - at its
// best: one program writing both without ever waiting on one while the
// other could take bytes.
enum class Sender { Reference, Door, DoorUtf8, DoorUnseen, TwoWriters, InOrder };

// Waits for the caller's key at the port as an input poll does, then sends
// the screen through DoorWrite and waits until the line has taken it.
[[noreturn]] void DoorSide(const PtyPair& Local, const Line& L, Sender Who,
                           const std::string& Screen, int Ready) {
    setenv("LC_ALL", Who == Sender::DoorUtf8 ? "C.UTF-8" : "C", 1);
    const DoorLine Door = BenchBecomeDoor(Who == Sender::DoorUnseen ? nullptr : &Local,
                                          L.Tcp ? "fd:" + std::to_string(L.DoorFd) : L.Pty.Slave);
    (void)!write(Ready, "r", 1);
    while (PortInputEmpty()) {
        IdleUntilInput();
    }
    PortReceive();
    DoorWrite(Door, Screen);
    while (!PortOutputDrained()) {
        IdleWhileDraining();
    }
    PortClose();
    _exit(0);
}

// Reads the key and makes one write of the screen; first tells Go, if any,
// that the key has come.
[[noreturn]] void ReferenceSide(const Line& L, const std::string& Screen, int Ready, int Go) {
    int Fd = ProgramEnd(L);
    (void)!write(Ready, "r", 1);
    char Key;
    if (read(Fd, &Key, 1) != 1) {
        _exit(1);
    }
    if (Go >= 0) {
        (void)!write(Go, "g", 1);
    }
    _exit(write(Fd, Screen.data(), Screen.size()) == static_cast<ssize_t>(Screen.size()) ? 0 : 1);
}

// Reads the key, then writes the screen to the local pty and the line side
// by side, never giving the line a byte the local pty has not taken.
[[noreturn]] void InOrderSide(const PtyPair& Local, const Line& L, const std::string& Screen,
                              int Ready) {
    int Line = ProgramEnd(L);
    int Shown = open(Local.Slave.c_str(), O_RDWR | O_NOCTTY);
    (void)!write(Ready, "r", 1);
    char Key;
    if (Shown < 0 || read(Line, &Key, 1) != 1) {
        _exit(1);
    }
    fcntl(Shown, F_SETFL, fcntl(Shown, F_GETFL) | O_NONBLOCK);
    fcntl(Line, F_SETFL, fcntl(Line, F_GETFL) | O_NONBLOCK);
    std::size_t OnScreen = 0;
    std::size_t OnLine = 0;
    while (OnLine < Screen.size()) {
        if (OnScreen < Screen.size()) {
            ssize_t Put = write(Shown, Screen.data() + OnScreen, Screen.size() - OnScreen);
            OnScreen += Put > 0 ? static_cast<std::size_t>(Put) : 0;
        }
        if (OnLine < OnScreen) {
            ssize_t Put = write(Line, Screen.data() + OnLine, OnScreen - OnLine);
            if (Put > 0) {
                OnLine += static_cast<std::size_t>(Put);
                continue;
            }
        }
        pollfd Waits[2] = {{Shown, POLLOUT, 0}, {Line, POLLOUT, 0}};
        const bool ScreenLeft = OnScreen < Screen.size();
        poll(ScreenLeft ? Waits : Waits + 1, ScreenLeft && OnLine < OnScreen ? 2 : 1, 1000);
    }
    _exit(0);
}

// The second of the two writers: one write of the screen to the local pty
// as soon as Go tells of the key.
[[noreturn]] void LocalWriterSide(const PtyPair& Local, const std::string& Screen, int Go) {
    int Fd = open(Local.Slave.c_str(), O_RDWR | O_NOCTTY);
    char Byte;
    if (Fd < 0 || read(Go, &Byte, 1) != 1) {
        _exit(1);
    }
    _exit(write(Fd, Screen.data(), Screen.size()) == static_cast<ssize_t>(Screen.size()) ? 0 : 1);
}

// One run: the milliseconds from the key to the caller's last byte, or -1.
double ScreenRun(const std::string& Screen, bool Tcp, Sender Who) {
    const bool Door =
        Who != Sender::Reference && Who != Sender::TwoWriters && Who != Sender::InOrder;
    const bool Shown = Who != Sender::Reference;
    PtyPair Local = Shown ? BenchOpenPty() : PtyPair{};
    Line L = OpenLine(Tcp);
    int Ready[2];
    int Go[2] = {-1, -1};
    if (pipe(Ready) != 0 || (Who == Sender::TwoWriters && pipe(Go) != 0)) {
        std::exit(2);
    }
    pid_t Writer = Who == Sender::TwoWriters ? fork() : -1;
    if (Writer == 0) {
        close(Go[1]);
        LocalWriterSide(Local, Screen, Go[0]);
    }
    pid_t Child = fork();
    if (Child == 0) {
        close(Ready[0]);
        if (Door) {
            DoorSide(Local, L, Who, Screen, Ready[1]);
        }
        if (Who == Sender::InOrder) {
            InOrderSide(Local, L, Screen, Ready[1]);
        }
        ReferenceSide(L, Screen, Ready[1], Go[1]);
    }
    close(Ready[1]);
    if (Go[0] >= 0) {
        close(Go[0]);
        close(Go[1]);
    }
    char Byte;
    (void)!read(Ready[0], &Byte, 1);
    close(Ready[0]);
    fcntl(L.Caller, F_SETFL, fcntl(L.Caller, F_GETFL) | O_NONBLOCK);
    // The sysop's screen is a terminal of its own: a process of its own
    // reads it, as the caller's end is read here.
    pid_t Sysop = Shown ? fork() : -1;
    if (Sysop == 0) {
        char Buffer[65536];
        while (read(Local.Master, Buffer, sizeof Buffer) > 0) {
        }
        _exit(0);
    }
    Clock::time_point Last{};
    const auto Start = Clock::now();
    (void)!write(L.Caller, "k", 1);
    std::size_t Got = BenchDrain({L.Caller}, L.Caller, Screen.size(), 10000, &Last);
    int Status = 0;
    waitpid(Child, &Status, 0);
    int WriterStatus = 0;
    if (Writer > 0) {
        waitpid(Writer, &WriterStatus, 0);
    }
    CloseLine(L);
    if (Shown) {
        waitpid(Sysop, nullptr, 0);
        BenchClosePty(Local);
    }
    const bool Ok = Got == Screen.size() && WIFEXITED(Status) && WEXITSTATUS(Status) == 0 &&
                    WIFEXITED(WriterStatus) && WEXITSTATUS(WriterStatus) == 0;
    return Ok ? std::chrono::duration<double, std::milli>(Last - Start).count() : -1;
}

void SendingAScreen(int Runs) {
    const std::string Screen = BenchAnsiScreen();
    std::printf("\nA %zu-byte ANSI screen to the caller, key to last byte (%d runs of each in "
                "turn)\n",
                Screen.size(), Runs);
    struct Row {
        Sender Who;
        const char* Label;
        double Goal;
    };
    const Row Rows[] = {
        {Sender::DoorUnseen, "door, no local screen", 1.5},
        {Sender::Door, "door", 0},
        {Sender::DoorUtf8, "door, UTF-8 local screen", 0},
    };
    for (bool Tcp : {false, true}) {
        const std::string LineName = Tcp ? "TCP" : "pty";
        std::printf("caller on a %s\n", LineName.c_str());
        BenchPrintHeader();
        for (const Row& R : Rows) {
            BenchSeries Door{std::string(R.Label) + ", " + LineName};
            BenchSeries Reference{"one write, " + LineName};
            BenchSeries Floor{"two writers at once, " + LineName};
            BenchSeries Ordered{"both in order, " + LineName};
            std::vector<BenchSide> Sides = {
                {[&] { return ScreenRun(Screen, Tcp, R.Who); }, &Door},
                {[&] { return ScreenRun(Screen, Tcp, Sender::Reference); }, &Reference},
            };
            // Against the door that draws the bytes as they are, the floor
            // of drawing them at all.
            if (R.Who == Sender::Door) {
                Sides.push_back(
                    {[&] { return ScreenRun(Screen, Tcp, Sender::TwoWriters); }, &Floor});
                Sides.push_back(
                    {[&] { return ScreenRun(Screen, Tcp, Sender::InOrder); }, &Ordered});
            }
            BenchAlternateAll(Runs, Sides);
            BenchPrintComparison(Door, Reference, R.Goal);
            if (R.Who == Sender::Door) {
                for (const BenchSeries* Bound : {&Floor, &Ordered}) {
                    BenchPrintRow(*Bound);
                    BenchPrintRatio(*Bound, Reference, 0);
                    BenchReportFailure(*Bound);
                }
            }
        }
    }
}

} // namespace

int main(int Argc, char** Argv) {
    const int Seconds = Argc > 1 ? std::atoi(Argv[1]) : 10;
    const int Runs = Argc > 2 ? std::atoi(Argv[2]) : 50;
    if (Seconds < 1 || Runs < 1) {
        std::fprintf(stderr, "usage: quorix-bench-port [SECONDS] [RUNS]\n");
        return 64;
    }
    WaitingForAKey(Seconds);
    SendingAScreen(Runs);
    return 0;
}
