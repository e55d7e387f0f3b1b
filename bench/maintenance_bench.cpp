// quorix-bench-maintenance: `quorix /M` next to one `cat USERS.DAT >
// /dev/null` of the same board, the runs of the two taken in turn. Both are
// started alike (bench/bench_run.h), program start included.
//
//  1. The main figure: 255 open applicants, each found near the end of a
//     10,000-user USERS.DAT.
//  2. How the pass grows: 1,000, 10,000 and 32,000 users, each with 10, 100
//     and 255 applicants.
//
// The applicants stay at the new-user level, so every run of /M does the
// same work and leaves the NUV file as it found it; the benchmark checks
// both.
//
//     quorix-bench-maintenance [RUNS [DIR]]   (default 20 runs of each)
//
// With DIR (a new or empty directory) the boards are built there and the
// last one is kept, for a closer look.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>
#include <vector>

#include "bench/bench_run.h"
#include "bench/bench_stats.h"
#include "tests/support/fixture.h"
#include "tests/support/temp_dir.h"

namespace {

std::string UserName(int Number) {
    char Name[32];
    std::snprintf(Name, sizeof Name, "Member %05d", Number);
    return Name;
}

struct Board {
    FixtureBbs Bbs;
    std::string NuvBefore;
};

// Users members; the applicants are users Users - 6 down: near the end of
// the file, and in the NUV file in the reverse of their order in USERS.DAT.
Board BuildBoard(const std::string& Root, int Users, int Applicants) {
    Board B{FixtureDefault(Root), ""};
    B.Bbs.Users.clear();
    for (int Number = 0; Number < Users; ++Number) {
        B.Bbs.Users.push_back({.Name = UserName(Number), .SecurityLevel = 10, .NoIndex = true});
    }
    for (int I = 0; I < Applicants; ++I) {
        B.Bbs.Applicants.push_back(FixtureApplicant(UserName(Users - 6 - I)));
    }
    FixtureWrite(B.Bbs);
    // The new files on disk before the clock runs: writing them back must
    // not slow the runs down.
    sync();
    B.NuvBefore = ReadFileBytes(B.Bbs.DataDir + "quorix.DAT");
    return B;
}

struct Cell {
    int Users;
    int Applicants;
    BenchSeries Door;
    BenchSeries Cat;
    bool Changed = false;
};

void Measure(const std::string& Root, int Runs, Cell& C) {
    Board B = BuildBoard(Root, C.Users, C.Applicants);
    const BenchProgram Door{.Path = QUORIX_BINARY, .Args = {"/M"}, .WorkDir = B.Bbs.Root};
    const BenchProgram Cat{
        .Path = "cat", .Args = {"HOSTDATA/USERS.DAT"}, .WorkDir = B.Bbs.Root, .OutputToNull = true};
    auto Time = [](const BenchProgram& Program) {
        BenchRun Run = BenchRunProgram(Program);
        return Run.ExitCode == 0 ? Run.EndMs : -1;
    };
    C.Door.Label = "quorix /M";
    C.Cat.Label = "cat USERS.DAT > /dev/null";
    BenchAlternate(
        Runs, [&] { return Time(Door); }, [&] { return Time(Cat); }, C.Door, C.Cat);
    C.Changed = PathExists(B.Bbs.DataDir + "QUORIX.LOG") ||
                ReadFileBytes(B.Bbs.DataDir + "quorix.DAT") != B.NuvBefore;
}

} // namespace

int main(int Argc, char** Argv) {
    const int Runs = Argc > 1 ? std::max(1, std::atoi(Argv[1])) : 20;
    TempDir Dir;
    std::string Root = Dir.Path();
    if (Argc > 2) {
        Root = Argv[2];
        if (Root.back() != '/') {
            Root += '/';
        }
    }
    bool Failed = false;

    Cell Main{10000, 255, {}, {}};
    Measure(Root + "main/", Runs, Main);
    std::printf("/M over %d open applicants near the end of a %d-user USERS.DAT (%d bytes); "
                "%d runs of each in turn\n",
                Main.Applicants, Main.Users, Main.Users * 1567, Runs);
    BenchPrintHeader();
    Failed = BenchPrintComparison(Main.Door, Main.Cat, 2.0) || Main.Changed;

    std::printf("\n/M as the board grows (medians, ms; %d runs of each in turn)\n", Runs);
    std::printf("  %8s %11s %11s %11s %8s\n", "users", "applicants", "quorix /M", "cat", "ratio");
    int Index = 0;
    for (int Users : {1000, 10000, 32000}) {
        for (int Applicants : {10, 100, 255}) {
            Cell C{Users, Applicants, {}, {}};
            Measure(Root + "grow" + std::to_string(Index++) + "/", Runs, C);
            std::printf("  %8d %11d %11.3f %11.3f %7.2fx\n", Users, Applicants, BenchMedian(C.Door),
                        BenchMedian(C.Cat), BenchMedianRatio(C.Door, C.Cat));
            Failed = BenchReportFailures(C.Door, C.Cat) || C.Changed || Failed;
        }
    }
    if (Main.Changed) {
        std::printf("[quorix /M changed the board: the runs did not all do the same work]\n");
    }
    return Failed ? 1 : 0;
}
