// quorix-bench-start: the time from starting `quorix` with no parameter (the
// usage screen) to its first byte on the terminal, next to a C program that
// writes one byte (quorix-bench-one-byte). Both are started alike
// (bench/bench_run.h); the clock runs from the spawn to the first byte.
//
//     quorix-bench-start [RUNS]      (default 300 runs of each, taken in turn)
#include <algorithm>
#include <cstdio>
#include <cstdlib>

#include "bench/bench_run.h"
#include "bench/bench_stats.h"

namespace {

double FirstByte(const char* Path) {
    BenchRun Run = BenchRunProgram({.Path = Path});
    return Run.ExitCode == 0 ? Run.FirstByteMs : -1;
}

} // namespace

int main(int Argc, char** Argv) {
    const int Runs = Argc > 1 ? std::max(1, std::atoi(Argv[1])) : 300;
    BenchSeries Door{"quorix (usage screen)"};
    BenchSeries Reference{"C program writing one byte"};
    BenchAlternate(
        Runs, [] { return FirstByte(QUORIX_BINARY); }, [] { return FirstByte(QUORIX_ONE_BYTE); },
        Door, Reference);
    std::printf("Start to the first byte on the terminal, %d runs of each in turn\n", Runs);
    BenchPrintHeader();
    return BenchPrintComparison(Door, Reference, 1.3) ? 1 : 0;
}
