/*
 * Splits off a process that goes on without the door, and runs commands under a time limit.
 * DetachProcess returns in both processes, and its result tells each which side it is on; the
 * detached side ends through DetachedEnd. RunCommandLimited puts the command in a process group of
 * its own, learns through a pipe whether it started, then polls until it ends or the limit passes.
 */
#include "platform/os/detached.h"

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include "platform/os/clock.h"
#include "platform/os/exit_chain.h"

namespace {

// How often the detached process looks at its command.
constexpr unsigned PollMs = 10;

// _exit skips the atexit handlers and stdio buffers copied from the door by fork, which would
// otherwise run or be written a second time.
[[noreturn]] void EndQuietly(int Code) {
    ::_exit(Code == 0 ? 0 : 1);
}
[[noreturn]] void EndQuietlyReported(int Code, std::string_view, std::string_view) {
    EndQuietly(Code);
}

// Ignored signals and the signal mask survive an exec, so commands started later would inherit the
// door's. SIGCHLD must not stay ignored, or waitpid could not report how a command ended.
void SignalsAsNew() {
    for (int Signal : {SIGHUP, SIGINT, SIGQUIT, SIGTERM, SIGPIPE, SIGCHLD, SIGALRM}) {
        std::signal(Signal, SIG_DFL);
    }
    sigset_t None;
    sigemptyset(&None);
    ::sigprocmask(SIG_SETMASK, &None, nullptr);
}

// Nothing of the door's stays open: not the caller's line, not the node
// lock's descriptor, not the local terminal.
void DescriptorsAsNew() {
    const int Null = ::open("/dev/null", O_RDWR | O_CLOEXEC);
    for (int Fd = 0; Fd <= 2; ++Fd) {
        if (Null >= 0) {
            ::dup2(Null, Fd);
        } else {
            ::close(Fd);
        }
    }
    ::close_range(3, ~0U, 0);
}

// Ms must stay below 1000, because the nanoseconds field may not reach a full second. An
// interrupted sleep goes on with the time left.
void Sleep(unsigned Ms) {
    timespec Wait{0, static_cast<long>(Ms) * 1000000L};
    while (::nanosleep(&Wait, &Wait) != 0 && errno == EINTR) {
    }
}

} // namespace

DetachSide DetachProcess() {
    const pid_t Between = ::fork();
    if (Between < 0) {
        return DetachSide::Failed;
    }
    if (Between > 0) {
        int Status = 0;
        // The process between exits at once, so this wait is short and leaves no zombie. Its exit
        // code 0 says that the second fork worked.
        while (::waitpid(Between, &Status, 0) < 0 && errno == EINTR) {
        }
        return WIFEXITED(Status) && WEXITSTATUS(Status) == 0 ? DetachSide::Door
                                                             : DetachSide::Failed;
    }
    // The process between: a session of its own, then the detached process,
    // whose parent it leaves at once.
    ::setsid();
    // The detached process is not the session's leader, so opening a terminal cannot make it the
    // controlling one.
    const pid_t Detached = ::fork();
    // Both the parent and a failed fork (-1) leave here; only the new child goes on.
    if (Detached != 0) {
        ::_exit(Detached > 0 ? 0 : 1);
    }
    HaltOps = {.Halt = EndQuietly, .HaltWithReport = EndQuietlyReported};
    ExitProc = nullptr;
    SignalsAsNew();
    DescriptorsAsNew();
    return DetachSide::Detached;
}

void DetachedEnd() {
    ::_exit(0);
}

CommandOutcome RunCommandLimited(const CommandRun& Run) {
    CommandOutcome Outcome;
    if (Run.Words.empty()) {
        Outcome.End = CommandEnd::NotStarted;
        Outcome.Why = "no program";
        return Outcome;
    }
    // The child tells of a failed exec through this pipe, which a
    // successful one closes.
    int Told[2];
    // Both ends close on exec, so a started command never holds the pipe open.
    if (::pipe2(Told, O_CLOEXEC) != 0) {
        Outcome.End = CommandEnd::NotStarted;
        Outcome.Why = std::strerror(errno);
        return Outcome;
    }
    // The pointers lead into Run.Words, which must stay unchanged until the exec; execvp needs the
    // null at the end.
    std::vector<char*> Argv;
    for (const std::string& Word : Run.Words) {
        Argv.push_back(const_cast<char*>(Word.c_str()));
    }
    Argv.push_back(nullptr);
    // The limit counts from before the fork, so starting up is part of it.
    const std::int64_t Deadline = ClockSteadyMs() + Run.LimitMs;
    const pid_t Child = ::fork();
    if (Child < 0) {
        Outcome.End = CommandEnd::NotStarted;
        Outcome.Why = std::strerror(errno);
        ::close(Told[0]);
        ::close(Told[1]);
        return Outcome;
    }
    // Child and parent both call setpgid, so the group exists whichever runs first; the kill below
    // depends on it.
    if (Child == 0) {
        ::close(Told[0]);
        ::setpgid(0, 0);
        for (const std::string& Entry : Run.Environment) {
            // Only the first "=" splits: "A=b=c" sets A to "b=c". An entry without one is skipped.
            const std::size_t Equals = Entry.find('=');
            if (Equals != std::string::npos) {
                ::setenv(Entry.substr(0, Equals).c_str(), Entry.c_str() + Equals + 1, 1);
            }
        }
        ::execvp(Argv[0], Argv.data());
        // Saved at once, as the write may change errno.
        const int Error = errno;
        (void)!::write(Told[1], &Error, sizeof Error);
        ::_exit(127);
    }
    ::setpgid(Child, Child);
    ::close(Told[1]);
    int Error = 0;
    ssize_t Got = 0;
    // Blocks until the exec: a full int is the child's errno, while 0 bytes mean the pipe closed
    // without a report.
    while ((Got = ::read(Told[0], &Error, sizeof Error)) < 0 && errno == EINTR) {
    }
    ::close(Told[0]);
    int Status = 0;
    if (Got == static_cast<ssize_t>(sizeof Error)) {
        // The child that failed to exec still has to be reaped.
        while (::waitpid(Child, &Status, 0) < 0 && errno == EINTR) {
        }
        Outcome.End = CommandEnd::NotStarted;
        Outcome.Why = std::strerror(Error);
        return Outcome;
    }
    while (true) {
        const pid_t Ended = ::waitpid(Child, &Status, WNOHANG);
        if (Ended == Child) {
            break;
        }
        // The command's status can no longer be learnt, so -1 stands in for an exit code.
        if (Ended < 0 && errno != EINTR) {
            Outcome.End = CommandEnd::Failed;
            Outcome.Code = -1;
            return Outcome;
        }
        // Checked after waitpid, so a command that has already ended keeps its own result even
        // past the deadline. The negative pid kills the whole group, including the command's
        // children still in it.
        if (ClockSteadyMs() >= Deadline) {
            ::kill(-Child, SIGKILL);
            while (::waitpid(Child, &Status, 0) < 0 && errno == EINTR) {
            }
            Outcome.End = CommandEnd::TimedOut;
            return Outcome;
        }
        Sleep(PollMs);
    }
    if (WIFSIGNALED(Status)) {
        Outcome.End = CommandEnd::Signalled;
        Outcome.Code = WTERMSIG(Status);
    } else {
        Outcome.Code = WEXITSTATUS(Status);
        Outcome.End = Outcome.Code == 0 ? CommandEnd::Succeeded : CommandEnd::Failed;
    }
    return Outcome;
}

std::string CommandOutcomeText(const CommandOutcome& Outcome, std::int64_t LimitMs) {
    switch (Outcome.End) {
    case CommandEnd::Succeeded:
        return "done";
    case CommandEnd::Failed:
        return "exit code " + std::to_string(Outcome.Code);
    case CommandEnd::Signalled:
        return std::string("ended by signal ") + std::to_string(Outcome.Code);
    case CommandEnd::TimedOut:
        // Whole seconds, rounded down: 2500 ms reads as 2.
        return "killed after " + std::to_string(LimitMs / 1000) + " seconds";
    case CommandEnd::NotStarted:
        break;
    }
    return "not started: " + Outcome.Why;
}
