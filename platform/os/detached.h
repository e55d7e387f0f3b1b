#pragma once
// Programs the door starts beside a call and does not wait for: a process
// of its own made apart from the door (its own session, none of the door's
// descriptors, terminals or exit procedures), which runs a command to its
// end or to its time limit. No shell is involved: the command's words are
// the program and its arguments as they stand.
#include <cstdint>
#include <string>
#include <vector>

// Which side of DetachProcess returns.
enum class DetachSide {
    Door,     // the door goes on at once
    Detached, // the new process: it ends with DetachedEnd
    Failed,   // no process could be made; the door goes on
};
// Makes the detached process. The door waits only for the short-lived
// process between the two, never for the detached one, which no one reaps
// but the system. In the detached process standard input, output and error
// are /dev/null, every other descriptor is closed, signals are as a new
// program has them, and a stop of the door's code ends it without running
// the door's exit procedures.
DetachSide DetachProcess();
// Ends the detached process.
[[noreturn]] void DetachedEnd();

struct CommandRun {
    std::vector<std::string> Words; // the program (found as execvp finds it) and its arguments
    std::vector<std::string> Environment; // NAME=VALUE set over the process's own
    std::int64_t LimitMs = 0;             // by the steady clock; then it is killed
};

enum class CommandEnd {
    Succeeded,  // exit code 0
    Failed,     // another exit code
    Signalled,  // ended by a signal it did not catch
    TimedOut,   // still running at the limit: it and its process group are killed
    NotStarted, // the program could not be run
};
struct CommandOutcome {
    CommandEnd End = CommandEnd::Succeeded;
    int Code = 0;    // the exit code, or the signal
    std::string Why; // NotStarted: the system's words
};
// Runs the command in a process group of its own, its standard I/O the
// caller's, and waits for its end or its limit.
CommandOutcome RunCommandLimited(const CommandRun& Run);
// In the log's words: "exit code 3", "killed after 60 seconds", ...
std::string CommandOutcomeText(const CommandOutcome& Outcome, std::int64_t LimitMs);
