// quorix-bench-display: the wall time of `quorix /D` on a 64 KiB pipe-coded
// file shown on a pseudo-terminal, next to `cat` of the same expanded bytes
// into the same kind of pseudo-terminal. Both are drained by the same reader
// (tests/support/pty_run.h), so the figures compare like with like,
// program start included.
//
//     quorix-bench-display [RUNS]      (default 30 runs of each)
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "tests/support/pty_run.h"
#include "tests/support/temp_dir.h"

namespace {

// About 64 KiB of text in 70-column lines, every line with a few colour codes.
std::string PipeCodedFile() {
    const char* Words[] = {"voting", "applicant", "limbo", "sysop", "caller", "board", "modem"};
    std::string File;
    for (int Line = 0; File.size() < 64 * 1024; ++Line) {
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
    File.resize(64 * 1024 - 2);
    return File + "\r\n";
}

struct Timing {
    std::vector<double> Ms;
    std::size_t Bytes = 0;
    bool Failed = false;
};

Timing TimeRuns(const PtyRun& Run, int Runs) {
    Timing T;
    for (int I = 0; I < Runs; ++I) {
        auto Start = std::chrono::steady_clock::now();
        PtyResult R = PtyRunProgram(Run);
        auto End = std::chrono::steady_clock::now();
        if (R.ExitCode != 0 || R.TimedOut) {
            T.Failed = true;
        }
        T.Bytes = R.Output.size();
        T.Ms.push_back(std::chrono::duration<double, std::milli>(End - Start).count());
    }
    std::sort(T.Ms.begin(), T.Ms.end());
    return T;
}

double Median(const Timing& T) {
    return T.Ms.empty() ? 0 : T.Ms[T.Ms.size() / 2];
}

} // namespace

int main(int Argc, char** Argv) {
    int Runs = Argc > 1 ? std::max(1, std::atoi(Argv[1])) : 30;
    TempDir Dir;
    std::string File = PipeCodedFile();
    WriteFileBytes(Dir / "BENCH.ANS", File);

    PtyRun Door = PtyCommand(QUORIX_BINARY, {"/D", "BENCH.ANS"}, Dir.Path());
    Door.TimeoutMs = 60000;
    // What the door shows is the input of cat: the same bytes, the same pty.
    PtyResult Shown = PtyRunProgram(Door);
    if (Shown.ExitCode != 0 || Shown.Output.empty()) {
        std::fprintf(stderr, "quorix /D failed (exit %d)\n", Shown.ExitCode);
        return 1;
    }
    WriteFileBytes(Dir / "EXPANDED.ANS", Shown.Output);
    PtyRun Cat = PtyCommand("cat", {"EXPANDED.ANS"}, Dir.Path());
    Cat.TimeoutMs = 60000;

    Timing DoorTime = TimeRuns(Door, Runs);
    Timing CatTime = TimeRuns(Cat, Runs);
    if (DoorTime.Failed || CatTime.Failed || CatTime.Bytes != DoorTime.Bytes) {
        std::fprintf(stderr, "a run failed or showed other bytes (%zu and %zu)\n", DoorTime.Bytes,
                     CatTime.Bytes);
        return 1;
    }
    std::printf("/D of a %zu-byte pipe-coded file: %zu bytes on the pty, %d runs each\n",
                File.size(), DoorTime.Bytes, Runs);
    std::printf("%-12s %10s %10s %10s\n", "", "min ms", "median ms", "max ms");
    std::printf("%-12s %10.2f %10.2f %10.2f\n", "quorix /D", DoorTime.Ms.front(), Median(DoorTime),
                DoorTime.Ms.back());
    std::printf("%-12s %10.2f %10.2f %10.2f\n", "cat", CatTime.Ms.front(), Median(CatTime),
                CatTime.Ms.back());
    std::printf("median ratio quorix /D : cat = %.2f\n",
                Median(CatTime) > 0 ? Median(DoorTime) / Median(CatTime) : 0.0);
    return 0;
}
