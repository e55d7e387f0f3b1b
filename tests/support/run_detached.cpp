/*
 * Runs a program in a session of its own, gathers its standard output and error through two pipes
 * until both end, then reaps it and returns its exit code. A descriptor in Run.Stdio takes the
 * place of all three standard handles.
 */
#include "tests/support/run_detached.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

DetachedResult RunDetached(const DetachedRun& Run) {
    int Out[2] = {-1, -1}, Err[2] = {-1, -1};
    if (::pipe(Out) != 0 || ::pipe(Err) != 0) {
        return {};
    }
    pid_t Pid = ::fork();
    if (Pid == 0) {
        ::setsid();
        int Null = ::open("/dev/null", O_RDWR);
        ::dup2(Run.Stdio >= 0 ? Run.Stdio : Null, 0);
        ::dup2(Run.Stdio >= 0 ? Run.Stdio : Out[1], 1);
        ::dup2(Run.Stdio >= 0 ? Run.Stdio : Err[1], 2);
        // Exit code 90 tells a failed chdir from a failed exec, which gives 127.
        if (!Run.WorkDir.empty() && ::chdir(Run.WorkDir.c_str()) != 0) {
            _exit(90);
        }
        ::setenv("LC_ALL", "C", 1);
        for (const auto& [Name, Value] : Run.Env) {
            ::setenv(Name.c_str(), Value.c_str(), 1);
        }
        std::vector<char*> Argv = {const_cast<char*>(Run.Program.c_str())};
        for (const std::string& Arg : Run.Args) {
            Argv.push_back(const_cast<char*>(Arg.c_str()));
        }
        Argv.push_back(nullptr);
        ::execv(Run.Program.c_str(), Argv.data());
        _exit(127);
    }
    ::close(Out[1]);
    ::close(Err[1]);
    DetachedResult R;
    pollfd Ends[2] = {{Out[0], POLLIN, 0}, {Err[0], POLLIN, 0}};
    std::string* Into[2] = {&R.Out, &R.Err};
    int Open = 2;
    // Both pipes are polled together, so a program filling one cannot block while the other is
    // read. The 60000 ms limit starts anew each round: it bounds silence, not the whole run.
    while (Open > 0 && ::poll(Ends, 2, 60000) > 0) {
        for (int I = 0; I < 2; ++I) {
            if (Ends[I].fd < 0 || Ends[I].revents == 0) {
                continue;
            }
            char Block[4096];
            ssize_t Got = ::read(Ends[I].fd, Block, sizeof Block);
            if (Got > 0) {
                Into[I]->append(Block, static_cast<std::size_t>(Got));
            } else {
                ::close(Ends[I].fd);
                // poll skips negative descriptors, so the other pipe is still watched.
                Ends[I].fd = -1;
                --Open;
            }
        }
    }
    for (const pollfd& End : Ends) {
        if (End.fd >= 0) {
            ::close(End.fd);
        }
    }
    int Status = 0;
    ::waitpid(Pid, &Status, 0);
    // Death by a signal gives -1.
    R.ExitCode = WIFEXITED(Status) ? WEXITSTATUS(Status) : -1;
    return R;
}
