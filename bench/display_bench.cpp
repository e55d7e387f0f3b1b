// quorix-bench-display: `quorix /D` of a pipe-coded file shown on a
// pseudo-terminal.
//
//  1. A 64 KiB file, from the start of the program to the last byte on the
//     terminal, next to `cat` of the same expanded bytes onto the same kind
//     of terminal; the runs of the two are taken in turn.
//  2. The first byte and the peak memory of /D as the file grows: both stay
//     the same, as the file is shown while it is read.
//
// Both programs are started alike (bench/bench_run.h), program start
// included.
//
//     quorix-bench-display [RUNS]      (default 50 runs of each)
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "bench/bench_run.h"
#include "bench/bench_stats.h"
#include "tests/support/temp_dir.h"

namespace {

// Size bytes of text in 70-column lines, every line with a few colour codes.
std::string PipeCodedFile(std::size_t Size) {
    const char* Words[] = {"voting", "applicant", "limbo", "sysop", "caller", "board", "modem"};
    std::string File;
    for (int Line = 0; File.size() < Size; ++Line) {
        char Code[4];
        std::snprintf(Code, sizeof Code, "%02d", Line % 15 + 1);
        std::string Text = "|" + std::string(Code);
        for (int Word = 0; Text.size() < 62; ++Word) {
            if (Word % 3 == 2) {
                Text += "|" + std::string(Word % 2 == 0 ? "08" : "15");
            }
            Text += Words[(Line + Word) % 7];
            Text += ' ';
        }
        File += Text + "\r\n";
    }
    File.resize(Size - 2);
    return File + "\r\n";
}

BenchProgram Display(const TempDir& Dir, const std::string& Name) {
    return {.Path = QUORIX_BINARY, .Args = {"/D", Name}, .WorkDir = Dir.Path()};
}

} // namespace

int main(int Argc, char** Argv) {
    const int Runs = Argc > 1 ? std::max(1, std::atoi(Argv[1])) : 50;
    TempDir Dir;
    const std::string File = PipeCodedFile(64 * 1024);
    WriteFileBytes(Dir / "BENCH.ANS", File);

    // What the door shows is the input of cat: the same bytes, the same pty.
    BenchRun Shown = BenchRunProgram(Display(Dir, "BENCH.ANS"), true);
    if (Shown.ExitCode != 0 || Shown.Output.empty()) {
        std::fprintf(stderr, "quorix /D failed (exit %d)\n", Shown.ExitCode);
        return 1;
    }
    WriteFileBytes(Dir / "EXPANDED.ANS", Shown.Output);
    const BenchProgram Cat{.Path = "cat", .Args = {"EXPANDED.ANS"}, .WorkDir = Dir.Path()};

    BenchSeries Door{"quorix /D BENCH.ANS"};
    BenchSeries Reference{"cat EXPANDED.ANS"};
    auto Whole = [&](const BenchProgram& Program) {
        BenchRun Run = BenchRunProgram(Program);
        return Run.ExitCode == 0 && Run.Bytes == Shown.Bytes ? Run.EndMs : -1;
    };
    BenchAlternate(
        Runs, [&] { return Whole(Display(Dir, "BENCH.ANS")); }, [&] { return Whole(Cat); }, Door,
        Reference);
    std::printf("/D of a %zu-byte pipe-coded file, %zu bytes on the pty; start to last byte, %d "
                "runs of each in turn\n",
                File.size(), Shown.Bytes, Runs);
    BenchPrintHeader();
    bool Failed = BenchPrintComparison(Door, Reference, 1.5);

    std::printf("\n/D as the file grows (median of the runs; peak memory the largest)\n");
    std::printf("  %10s %6s %15s %15s %15s\n", "file", "runs", "first byte ms", "last byte ms",
                "peak memory KB");
    for (std::size_t Size : {std::size_t{64} << 10, std::size_t{1} << 20, std::size_t{16} << 20}) {
        // Written a piece at a time: the memory a run reports includes what
        // the benchmark itself held when it started the program.
        {
            std::ofstream Grown(Dir / "GROWN.ANS", std::ios::binary | std::ios::trunc);
            for (std::size_t Written = 0; Written < Size; Written += File.size()) {
                Grown.write(File.data(), static_cast<std::streamsize>(File.size()));
            }
        }
        const int SizeRuns = std::max(3, static_cast<int>(Runs * (64 << 10) / Size));
        BenchSeries First{"first"}, Last{"last"};
        long Peak = 0;
        for (int I = 0; I < SizeRuns; ++I) {
            BenchProgram Program = Display(Dir, "GROWN.ANS");
            Program.WatchMemory = true;
            BenchRun Run = BenchRunProgram(Program);
            if (Run.ExitCode != 0) {
                Failed = true;
                continue;
            }
            First.Ms.push_back(Run.FirstByteMs);
            Last.Ms.push_back(Run.EndMs);
            Peak = std::max(Peak, Run.PeakKb);
        }
        std::printf("  %7zu KiB %6d %15.3f %15.3f %15ld\n", Size >> 10, SizeRuns,
                    BenchMedian(First), BenchMedian(Last), Peak);
    }
    return Failed ? 1 : 0;
}
