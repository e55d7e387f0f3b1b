// quorix-bench-maintenance: `quorix /M` next to one `cat USERS.DAT >
// /dev/null` of the same board, the runs of the two taken in turn. Both are
// started alike (bench/bench_run.h), program start included.
//
//  1. The main figure: 255 open applicants, each found near the end of a
//     10,000-user USERS.DAT.
//  2. How the pass grows: 1,000, 10,000 and 32,000 users, each with 10, 100
//     and 255 applicants.
//  3. The same 255 applicants on a board whose users ENiGMA½ keeps, at
//     10,000 and 60,000 users, next to the pass on Renegade files of as many
//     users; and the start of a /V call there (the intro, the passes and the
//     queue, up to the call's first wait, where a caller with no time left
//     is let go), next to the same on Renegade files.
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

enum class Host { Renegade, Enigma };

// Users members; the applicants are users Users - 6 down: near the end of
// the file, and in the NUV file in the reverse of their order in USERS.DAT.
// On ENiGMA½'s database every user waits for activation, as the applicants
// at the new-user level do.
Board BuildBoard(const std::string& Root, int Users, int Applicants, Host Kind = Host::Renegade) {
    Board B{FixtureDefault(Root), ""};
    B.Bbs.Users.clear();
    if (Kind == Host::Enigma) {
        B.Bbs.EnigmaUsers.emplace();
        for (int Number = 0; Number < Users; ++Number) {
            B.Bbs.EnigmaUsers->push_back({.Name = UserName(Number), .Status = 1, .Groups = {}});
        }
    }
    for (int Number = 0; Kind == Host::Renegade && Number < Users; ++Number) {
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

// A run of the door; a /V call with no time left ends at its first wait, as
// out of time.
double HostRun(const BenchProgram& Program, bool StartOnly) {
    BenchRun Run = BenchRunProgram(Program);
    return Run.ExitCode == (StartOnly ? 1 : 0) ? Run.EndMs : -1;
}

// ENiGMA½'s database of Users users next to Renegade files of RenegadeUsers
// (the most a pass there takes is 32,767).
bool CompareHosts(const std::string& Root, int Runs, int Users, int RenegadeUsers, bool StartOnly) {
    Board Renegade = BuildBoard(Root + "renegade/", RenegadeUsers, 255, Host::Renegade);
    Board Enigma = BuildBoard(Root + "enigma/", Users, 255, Host::Enigma);
    for (Board* B : {&Renegade, &Enigma}) {
        if (StartOnly) {
            // No time left: the call ends at its first wait.
            B->Bbs.ChainLines[15] = "0";
            FixtureWrite(B->Bbs);
        }
    }
    const char* Mode = StartOnly ? "/V" : "/M";
    const BenchProgram OnRenegade{
        .Path = QUORIX_BINARY, .Args = {Mode}, .WorkDir = Renegade.Bbs.Root};
    const BenchProgram OnEnigma{.Path = QUORIX_BINARY,
                                .Args = {Mode},
                                .WorkDir = Enigma.Bbs.Root,
                                .Env = {"QUORIX_HOST=" + FixtureHostSetting(Enigma.Bbs)}};
    const std::string What = StartOnly ? "/V to its first wait" : "quorix /M";
    BenchSeries E{What + ", ENiGMA, " + std::to_string(Users)};
    BenchSeries R{What + ", Renegade, " + std::to_string(RenegadeUsers)};
    BenchAlternate(
        Runs, [&] { return HostRun(OnEnigma, StartOnly); },
        [&] { return HostRun(OnRenegade, StartOnly); }, E, R);
    std::printf("%s, 255 applicants, ENiGMA\xc2\xbd's database of %d users next to Renegade "
                "files of %d; %d runs of each in turn\n",
                StartOnly ? "The start of a /V call" : "/M", Users, RenegadeUsers, Runs);
    BenchPrintHeader();
    return BenchPrintComparison(E, R, 2.0);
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
    std::printf("\n");
    Failed = CompareHosts(Root + "hosts10k/", Runs, 10000, 10000, false) || Failed;
    std::printf("\n");
    Failed = CompareHosts(Root + "hosts60k/", Runs, 60000, 32000, false) || Failed;
    std::printf("\n");
    Failed = CompareHosts(Root + "start10k/", Runs, 10000, 10000, true) || Failed;
    if (Main.Changed) {
        std::printf("[quorix /M changed the board: the runs did not all do the same work]\n");
    }
    return Failed ? 1 : 0;
}
