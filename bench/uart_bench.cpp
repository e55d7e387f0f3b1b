// quorix-bench-uart: what the caller's line costs the door on Linux, through
// the built-in UART driver (QUORIX_COM1=uart:<pty>) and through the FOSSIL
// service (QUORIX_COM1=<pty>).
//
//  1. CPU seconds used by each door while it waits SECONDS (default 10) in
//     GetKey for a key from a caller on a pty - local screen and keyboard on
//     a second pty - next to the CPU seconds of `sleep SECONDS`, all three
//     run at the same time; and how soon the key, once sent, is answered.
//  2. The time to send a 64 KiB ANSI screen through DoorWrite to a caller on
//     a pty, next to `cat` of the same bytes into the same kind of pty. The
//     programs are started and waiting before the clock starts: the door is
//     told to go through a pipe, cat is given the bytes through its standard
//     input. The clock stops when the last byte has arrived at the caller's
//     end. The door also draws every byte on its local screen. The runs of
//     the two doors and cat are taken in turn.
//
//     quorix-bench-uart [SECONDS] [RUNS]      (RUNS of part 2, default 20)
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

#include "bench/bench_stats.h"
#include "bench/door_side.h"
#include "platform/os/exit_chain.h"
#include "platform/os/idle.h"
#include "serial/port.h"
#include "term/door_output.h"
#include "tests/support/back_ends.h"
#include "tests/support/pty_pair.h"

namespace {

using Clock = BenchClock;

// The built-in driver first, the FOSSIL service it is measured against next.
constexpr PortBackEnd BackEnds[] = {PortBackEnd::Uart, PortBackEnd::Fossil};

std::string DoorLabel(PortBackEnd Over) {
    return Over == PortBackEnd::Uart ? "door, built-in UART driver" : "door, FOSSIL service";
}

// The goals: the built-in driver within 5 times the FOSSIL service's time,
// and under 1% of a core while waiting.
constexpr double ScreenGoal = 5.0;
constexpr double IdleGoalPercent = 1.0;

void WaitingForAKey(int Seconds) {
    // The doors end through the exit chain, as a door does.
    BenchWaitingDoor Doors[] = {BenchStartWaitingDoor(BackEnds[0], BenchDoorEnd::ExitChain),
                                BenchStartWaitingDoor(BackEnds[1], BenchDoorEnd::ExitChain)};
    pid_t Sleep = fork();
    if (Sleep == 0) {
        const std::string Text = std::to_string(Seconds);
        execlp("sleep", "sleep", Text.c_str(), static_cast<char*>(nullptr));
        _exit(127);
    }
    std::vector<int> Masters;
    for (const BenchWaitingDoor& Door : Doors) {
        Masters.push_back(Door.Local.Master);
        Masters.push_back(Door.Caller.Master);
    }
    BenchDrain(Masters, -1, 0, Seconds * 1000);
    std::printf("Waiting %d s for a key (GetKey, caller on a pty, local keyboard on a pty)\n",
                Seconds);
    for (std::size_t I = 0; I < std::size(Doors); ++I) {
        const auto Sent = Clock::now();
        (void)!write(Doors[I].Caller.Master, "k", 1);
        int Status = 0;
        rusage Usage{};
        wait4(Doors[I].Pid, &Status, 0, &Usage);
        const auto Answered = Clock::now();
        const bool DoorOk = WIFEXITED(Status) && WEXITSTATUS(Status) == 0;
        const double Cpu = BenchCpuSeconds(Usage);
        std::printf("  %-30s %8.3f s CPU  (%.3f%% of a core; goal under %.0f%%), key answered in "
                    "%.3f ms%s\n",
                    (DoorLabel(BackEnds[I]) + ":").c_str(), Cpu, 100.0 * Cpu / Seconds,
                    IdleGoalPercent,
                    std::chrono::duration<double, std::milli>(Answered - Sent).count(),
                    DoorOk ? "" : "  [the door did not take the key]");
        BenchClosePty(Doors[I].Local);
        BenchClosePty(Doors[I].Caller);
    }
    int Status = 0;
    rusage SleepUsage{};
    wait4(Sleep, &Status, 0, &SleepUsage);
    std::printf("  %-30s %8.3f s CPU\n", ("sleep " + std::to_string(Seconds) + ":").c_str(),
                BenchCpuSeconds(SleepUsage));
}

// One run of the door: the milliseconds from go to the caller's last byte,
// or -1 when the whole screen did not come.
double DoorScreenRun(const std::string& Screen, PortBackEnd Over) {
    PtyPair Local = BenchOpenPty();
    PtyPair Caller = BenchOpenPty();
    int Ready[2], Go[2];
    if (pipe(Ready) != 0 || pipe(Go) != 0) {
        std::exit(2);
    }
    pid_t Door = fork();
    if (Door == 0) {
        const DoorLine Line = BenchBecomeDoor(&Local, PortSetting(Over, Caller.Slave));
        (void)!write(Ready[1], "r", 1);
        char Byte;
        if (read(Go[0], &Byte, 1) != 1) {
            _exit(1);
        }
        DoorWrite(Line, Screen);
        while (!PortOutputDrained()) {
            IdleWhileDraining();
        }
        Halt(0);
    }
    char Byte;
    (void)!read(Ready[0], &Byte, 1);
    Clock::time_point Last{};
    const auto Start = Clock::now();
    (void)!write(Go[1], "g", 1);
    std::size_t Got =
        BenchDrain({Local.Master, Caller.Master}, Caller.Master, Screen.size(), 10000, &Last);
    waitpid(Door, nullptr, 0);
    for (int Fd : {Ready[0], Ready[1], Go[0], Go[1]}) {
        close(Fd);
    }
    BenchClosePty(Local);
    BenchClosePty(Caller);
    return Got == Screen.size() ? std::chrono::duration<double, std::milli>(Last - Start).count()
                                : -1;
}

// One run of cat, timed as the door's.
double CatScreenRun(const std::string& Screen) {
    PtyPair Caller = BenchOpenPty();
    int Input[2];
    if (pipe(Input) != 0) {
        std::exit(2);
    }
    fcntl(Input[1], F_SETPIPE_SZ, 1 << 17); // the whole screen fits: writing it never waits
    pid_t Cat = fork();
    if (Cat == 0) {
        dup2(Input[0], 0);
        int Out = open(Caller.Slave.c_str(), O_WRONLY | O_NOCTTY);
        dup2(Out, 1);
        close(Input[1]);
        execlp("cat", "cat", static_cast<char*>(nullptr));
        _exit(127);
    }
    close(Input[0]);
    // cat is up once its standard input is opened; give it a moment to block there.
    usleep(100000);
    Clock::time_point Last{};
    const auto Start = Clock::now();
    (void)!write(Input[1], Screen.data(), Screen.size());
    close(Input[1]);
    std::size_t Got = BenchDrain({Caller.Master}, Caller.Master, Screen.size(), 10000, &Last);
    waitpid(Cat, nullptr, 0);
    BenchClosePty(Caller);
    return Got == Screen.size() ? std::chrono::duration<double, std::milli>(Last - Start).count()
                                : -1;
}

void SendingAScreen(int Runs) {
    const std::string Screen = BenchAnsiScreen();
    BenchSeries Uart{DoorLabel(PortBackEnd::Uart)};
    BenchSeries Fossil{DoorLabel(PortBackEnd::Fossil)};
    BenchSeries Cat{"cat"};
    BenchAlternateAll(Runs,
                      {
                          {[&] { return DoorScreenRun(Screen, PortBackEnd::Uart); }, &Uart},
                          {[&] { return DoorScreenRun(Screen, PortBackEnd::Fossil); }, &Fossil},
                          {[&] { return CatScreenRun(Screen); }, &Cat},
                      });
    std::printf("\nSending a %zu-byte ANSI screen to a caller on a pty, go to last byte (%d runs "
                "of each in turn)\n",
                Screen.size(), Runs);
    BenchPrintHeader();
    BenchPrintComparison(Uart, Fossil, ScreenGoal);
    BenchPrintRow(Cat);
    BenchReportFailure(Cat);
}

} // namespace

int main(int Argc, char** Argv) {
    const int Seconds = Argc > 1 ? std::atoi(Argv[1]) : 10;
    const int Runs = Argc > 2 ? std::atoi(Argv[2]) : 20;
    if (Seconds < 1 || Runs < 1) {
        std::fprintf(stderr, "usage: quorix-bench-uart [SECONDS] [RUNS]\n");
        return 64;
    }
    // The doors are forked and end through the exit chain, which flushes
    // standard output: nothing of ours may be waiting in it then.
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    WaitingForAKey(Seconds);
    SendingAScreen(Runs);
    return 0;
}
