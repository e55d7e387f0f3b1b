#pragma once
// A file operation table for fault tests (platform/file_ops.h): it counts
// every file operation of the run and, at the chosen one, fails it with an
// errno (once, or that one and every later one), cuts a write to half its
// size, or kills the process with SIGKILL just before or just after it.
#include <cstdint>
#include <string>

enum class FaultKind { None, FailOnce, FailFromThenOn, ShortWrite, KillBefore, KillAfter };

struct FaultPlan {
    FaultKind Kind = FaultKind::None;
    std::uint64_t At = 0; // the operation, counted from 1
    int Errno = 0;        // for the failures (EIO for a short write that is no write)
    // Written at the process's exit: the number of operations it made. And
    // created when the fault has been made.
    std::string CountFile{};
    std::string FiredFile{};
};

// Swaps the table in; for the rest of the process.
void FaultInstall(const FaultPlan& Plan);
