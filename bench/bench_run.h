#pragma once
// One run of a program as the benchmarks take it: spawned (posix_spawn) in a
// new session on a fresh pseudo-terminal that is its controlling terminal
// (raw, so every byte arrives as written), with LC_ALL=C. The clock runs from
// the spawn; the benchmark reads everything the terminal receives.
#include <string>
#include <vector>

struct BenchProgram {
    std::string Path{};
    std::vector<std::string> Args{};
    std::string WorkDir{};
    // Standard output on /dev/null instead of the terminal (as `> /dev/null`).
    bool OutputToNull = false;
    // The program's peak memory is read while it runs (about once a
    // millisecond, from /proc): what the system reports at its end would
    // include the benchmark's own memory, which the program starts from.
    bool WatchMemory = false;
    // More of the environment, each "NAME=VALUE", after LC_ALL=C, TERM=ansi
    // and PATH.
    std::vector<std::string> Env{};
};

struct BenchRun {
    double FirstByteMs = -1; // the first byte on the terminal; -1: none came
    double EndMs = -1;       // the program ended and all it wrote was read
    std::size_t Bytes = 0;   // what the terminal received
    long PeakKb = 0;         // the program's peak resident memory, when watched
    int ExitCode = -1;       // -1 when a signal ended it or it could not start
    std::string Output{};    // kept only when asked for
};

BenchRun BenchRunProgram(const BenchProgram& Program, bool KeepOutput = false);
