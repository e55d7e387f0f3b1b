#include "bench/bench_run.h"

#include <chrono>
#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include "tests/support/pty_pair.h"

namespace {

using Clock = std::chrono::steady_clock;

double MsSince(Clock::time_point Start) {
    return std::chrono::duration<double, std::milli>(Clock::now() - Start).count();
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
    char* Envp[] = {const_cast<char*>("LC_ALL=C"), const_cast<char*>("TERM=ansi"), Path.data(),
                    nullptr};
    // Held by the benchmark too, so that the master reports no hang-up
    // before the program has opened its terminal.
    int Held = open(Pty.Slave.c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC);
    fcntl(Pty.Master, F_SETFL, fcntl(Pty.Master, F_GETFL) | O_NONBLOCK);

    const auto Start = Clock::now();
    pid_t Pid = fork();
    if (Pid == 0) {
        setsid();
        if (!Program.WorkDir.empty() && chdir(Program.WorkDir.c_str()) != 0) {
            _exit(127);
        }
        int Slave = open(Pty.Slave.c_str(), O_RDWR);
        ioctl(Slave, TIOCSCTTY, 0);
        for (int Std = 0; Std <= 2; ++Std) {
            dup2(Slave, Std);
        }
        close(Slave);
        if (Program.OutputToNull) {
            int Null = open("/dev/null", O_WRONLY);
            dup2(Null, 1);
            close(Null);
        }
        execvpe(Argv[0], Argv.data(), Envp);
        _exit(127);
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
    rusage Usage{};
    for (;;) {
        if (poll(Waits, 2, 60000) <= 0) {
            kill(Pid, SIGKILL);
        }
        if ((Waits[0].revents & POLLIN) != 0) {
            Take(Pty.Master, Run, KeepOutput, Start);
        }
        if (Waits[1].revents != 0) {
            wait4(Pid, &Status, 0, &Usage);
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
    Run.MaxRssKb = Usage.ru_maxrss;
    Run.ExitCode = WIFEXITED(Status) ? WEXITSTATUS(Status) : -1;
    return Run;
}
