/*
 * Runs a workflow in a forked child and brings its results back through a pipe. In the child,
 * ScriptStart sets up the script and SendRecords, run as an exit handler, writes the console text,
 * the line bytes, the steps left and an end mark. The parent reads until the pipe closes, collects
 * the child, and takes the records apart in that same order.
 */
#include "platform/fake/script_run.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <sys/wait.h>
#include <unistd.h>
#include <utility>

#include "platform/fake/fakes.h"

namespace {

// The alarm's default action ends the child without its exit handlers, so no records arrive and
// ExitCode stays -1.
constexpr unsigned ChildTimeLimitSeconds = 60;

// The write end of the pipe in the child.
int RecordsFd = -1;

void WriteAll(int Fd, const std::string& Bytes) {
    const char* Data = Bytes.data();
    std::size_t Left = Bytes.size();
    while (Left > 0) {
        // A pipe may take only part of the bytes, so the loop goes on from where the last write
        // stopped.
        ssize_t Put = ::write(Fd, Data, Left);
        if (Put < 0 && errno == EINTR) {
            continue;
        }
        if (Put <= 0) {
            return;
        }
        Data += Put;
        Left -= static_cast<std::size_t>(Put);
    }
}

// A record on the pipe: its length in decimal, ":", its bytes.
void PutRecord(std::string& To, const std::string& Bytes) {
    To += std::to_string(Bytes.size()) + ":" + Bytes;
}

// From "3:abc" at 0 it takes "abc" and moves At to 5. The length decides where a record ends, so
// its bytes may hold colons; on failure At stays put.
bool GetRecord(const std::string& From, std::size_t& At, std::string& Bytes) {
    std::size_t Colon = From.find(':', At);
    if (Colon == std::string::npos) {
        return false;
    }
    std::size_t Size = std::stoul(From.substr(At, Colon - At));
    if (Colon + 1 + Size > From.size()) {
        return false;
    }
    Bytes = From.substr(Colon + 1, Size);
    At = Colon + 1 + Size;
    return true;
}

// The child's last act, after Halt's exit chain and terminal restore: the
// records, then an end mark that says they are whole.
void SendRecords() {
    std::string Message;
    PutRecord(Message, FakeConsoleText);
    PutRecord(Message, ScriptLineBytes());
    PutRecord(Message, std::to_string(ScriptStepsLeft()));
    PutRecord(Message, "end");
    WriteAll(RecordsFd, Message);
    ::close(RecordsFd);
}

std::string ReadAll(int Fd) {
    std::string Bytes;
    char Buffer[4096];
    for (;;) {
        ssize_t Got = ::read(Fd, Buffer, sizeof Buffer);
        if (Got < 0 && errno == EINTR) {
            continue;
        }
        if (Got <= 0) {
            return Bytes;
        }
        Bytes.append(Buffer, static_cast<std::size_t>(Got));
    }
}

} // namespace

ScriptOutcome ScriptRun(ScriptCall Call, std::vector<ScriptStep> Steps,
                        const std::function<int()>& Workflow) {
    ScriptOutcome Outcome;
    int Pipe[2];
    if (::pipe(Pipe) != 0) {
        return Outcome;
    }
    // Nothing buffered in this process may be written a second time by the child.
    std::fflush(nullptr);
    pid_t Child = ::fork();
    if (Child < 0) {
        ::close(Pipe[0]);
        ::close(Pipe[1]);
        return Outcome;
    }
    if (Child == 0) {
        ::close(Pipe[0]);
        RecordsFd = Pipe[1];
        ::alarm(ChildTimeLimitSeconds);
        FakeConsoleText.clear();
        ScriptStart(Call, std::move(Steps));
        // Exit handlers run in reverse order of registration, so those the workflow adds run
        // before this one and their output is still recorded.
        std::atexit(SendRecords);
        std::exit(Workflow());
    }
    ::close(Pipe[1]);
    // Read before waiting: a child with more to send than the pipe holds would block in its write
    // and never exit. The read ends only once every write end is closed, this process's own
    // included.
    std::string Message = ReadAll(Pipe[0]);
    ::close(Pipe[0]);
    int Status = 0;
    while (::waitpid(Child, &Status, 0) < 0 && errno == EINTR) {
    }
    std::size_t At = 0;
    std::string Left, End;
    bool Whole = GetRecord(Message, At, Outcome.Console) && GetRecord(Message, At, Outcome.Line) &&
                 GetRecord(Message, At, Left) && GetRecord(Message, At, End) && End == "end";
    if (Whole) {
        Outcome.StepsLeft = std::stoul(Left);
    }
    // Without the end mark the exit code is not passed on, even when the child exited normally.
    if (Whole && WIFEXITED(Status)) {
        Outcome.ExitCode = WEXITSTATUS(Status);
    }
    return Outcome;
}
