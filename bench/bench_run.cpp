#include "bench/bench_run.h"

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <fcntl.h>
#include <fstream>
#include <poll.h>
#include <spawn.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include "tests/support/pty_pair.h"

namespace {

using Clock = std::chrono::steady_clock;

double MsSince(Clock::time_point Start) {
    return std::chrono::duration<double, std::milli>(Clock::now() - Start).count();
}

// VmHWM of a running program, 0 when it cannot be read.
long PeakOf(pid_t Pid) {
    std::ifstream Status("/proc/" + std::to_string(Pid) + "/status");
    std::string Line;
    while (std::getline(Status, Line)) {
        if (Line.rfind("VmHWM:", 0) == 0) {
            return std::atol(Line.c_str() + 6);
        }
    }
    return 0;
}

void Take(int Master, BenchRun& Run, bool KeepOutput, Clock::time_point Start) {
    char Buffer[65536];
    ssize_t Got;
    while ((Got = read(Master, Buffer, sizeof Buffer)) > 0) {
        if (Run.Bytes == 0) {
            Run.FirstByteMs = MsSince(Start);
        }
        Run.Bytes += static_cast<std::size_t>(Got);
        if (KeepOutput) {
            Run.Output.append(Buffer, static_cast<std::size_t>(Got));
        }
    }
}

} // namespace

BenchRun BenchRunProgram(const BenchProgram& Program, bool KeepOutput) {
    BenchRun Run;
    PtyPair Pty = PtyPairOpen();
    if (Pty.Master < 0) {
        return Run;
    }
    PtyPairMakeRaw(Pty);
    std::vector<std::string> ArgText = {Program.Path};
    ArgText.insert(ArgText.end(), Program.Args.begin(), Program.Args.end());
    std::vector<char*> Argv;
    for (std::string& Text : ArgText) {
        Argv.push_back(Text.data());
    }
    Argv.push_back(nullptr);
    std::string Path = std::string("PATH=") + (getenv("PATH") ? getenv("PATH") : "/usr/bin:/bin");
    std::vector<std::string> EnvText = {"LC_ALL=C", "TERM=ansi", Path};
    EnvText.insert(EnvText.end(), Program.Env.begin(), Program.Env.end());
    std::vector<char*> Env;
    for (std::string& Text : EnvText) {
        Env.push_back(Text.data());
    }
    Env.push_back(nullptr);
    char** Envp = Env.data();
    // Held by the benchmark too, so that the master reports no hang-up
    // before the program has opened its terminal.
    int Held = open(Pty.Slave.c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC);
    fcntl(Pty.Master, F_SETFL, fcntl(Pty.Master, F_GETFL) | O_NONBLOCK);

    // Spawned rather than forked: the time a fork takes grows with the
    // benchmark's own memory, which would fall on both sides alike and
    // shrink every ratio. The terminal opened by the new session's leader
    // becomes its controlling terminal.
    posix_spawn_file_actions_t Actions;
    posix_spawn_file_actions_init(&Actions);
    if (!Program.WorkDir.empty()) {
        posix_spawn_file_actions_addchdir_np(&Actions, Program.WorkDir.c_str());
    }
    posix_spawn_file_actions_addopen(&Actions, 0, Pty.Slave.c_str(), O_RDWR, 0);
    posix_spawn_file_actions_adddup2(&Actions, 0, 1);
    posix_spawn_file_actions_adddup2(&Actions, 0, 2);
    if (Program.OutputToNull) {
        posix_spawn_file_actions_addopen(&Actions, 1, "/dev/null", O_WRONLY, 0);
    }
    posix_spawnattr_t Attributes;
    posix_spawnattr_init(&Attributes);
    posix_spawnattr_setflags(&Attributes, POSIX_SPAWN_SETSID);
    pid_t Pid = -1;
    const auto Start = Clock::now();
    int Failed = posix_spawnp(&Pid, Argv[0], &Actions, &Attributes, Argv.data(), Envp);
    posix_spawn_file_actions_destroy(&Actions);
    posix_spawnattr_destroy(&Attributes);
    if (Failed != 0) {
        close(Held);
        close(Pty.Master);
        return Run;
    }
    // The program's end wakes the same poll as its output.
    int Ended = static_cast<int>(syscall(SYS_pidfd_open, Pid, 0));
    if (Ended < 0) {
        kill(Pid, SIGKILL);
        waitpid(Pid, nullptr, 0);
        close(Held);
        close(Pty.Master);
        return Run;
    }
    pollfd Waits[2] = {{Pty.Master, POLLIN, 0}, {Ended, POLLIN, 0}};
    int Status = 0;
    auto Sampled = Start;
    for (;;) {
        poll(Waits, 2, Program.WatchMemory ? 1 : 1000);
        if (MsSince(Start) > 60000) {
            kill(Pid, SIGKILL); // a program that hangs: its end comes next
        }
        if ((Waits[0].revents & POLLIN) != 0) {
            Take(Pty.Master, Run, KeepOutput, Start);
        }
        // Once the program has written, it is the program and no longer
        // the benchmark on its way to exec.
        if (Program.WatchMemory && Run.Bytes > 0 &&
            Clock::now() - Sampled >= std::chrono::milliseconds(1)) {
            Run.PeakKb = std::max(Run.PeakKb, PeakOf(Pid));
            Sampled = Clock::now();
        }
        if (Waits[1].revents != 0) {
            waitpid(Pid, &Status, 0);
            break;
        }
    }
    // The last bytes: with every slave closed the master gives what is left,
    // then an end.
    close(Held);
    fcntl(Pty.Master, F_SETFL, fcntl(Pty.Master, F_GETFL) & ~O_NONBLOCK);
    Take(Pty.Master, Run, KeepOutput, Start);
    Run.EndMs = MsSince(Start);
    close(Ended);
    close(Pty.Master);
    Run.ExitCode = WIFEXITED(Status) ? WEXITSTATUS(Status) : -1;
    return Run;
}
