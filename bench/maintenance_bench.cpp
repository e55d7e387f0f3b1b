// quorix-bench-maintenance: the wall time of `quorix /M` over 255 open
// applicants, each found near the end of a 10,000-user USERS.DAT, next to
// one `cat USERS.DAT > /dev/null` in the same run. Both start as programs in
// a pseudo-terminal (tests/support/pty_run.h), so the figures compare like
// with like, program start included. The applicants stay at the new-user
// level, so every run of /M does the same work.
//
//     quorix-bench-maintenance [RUNS [DIR]]   (default 20 runs of each)
//
// With DIR (a new or empty directory) the BBS is built there and kept, for a
// closer look at one run.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "tests/support/fixture.h"
#include "tests/support/pty_run.h"
#include "tests/support/temp_dir.h"

namespace {

constexpr int UserCount = 10000;
constexpr int ApplicantCount = 255;

struct Timing {
    std::vector<double> Ms;
    bool Failed = false;
};

void TimeRun(const PtyRun& Run, Timing& T) {
    auto Start = std::chrono::steady_clock::now();
    PtyResult R = PtyRunProgram(Run);
    auto End = std::chrono::steady_clock::now();
    if (R.ExitCode != 0 || R.TimedOut) {
        T.Failed = true;
        std::fprintf(stderr, "%s failed (exit %d): %s\n", Run.Program.c_str(), R.ExitCode,
                     R.Output.c_str());
    }
    T.Ms.push_back(std::chrono::duration<double, std::milli>(End - Start).count());
}

double Median(const Timing& T) {
    return T.Ms.empty() ? 0 : T.Ms[T.Ms.size() / 2];
}

std::string UserName(int Number) {
    char Name[32];
    std::snprintf(Name, sizeof Name, "Member %05d", Number);
    return Name;
}

} // namespace

int main(int Argc, char** Argv) {
    int Runs = Argc > 1 ? std::max(1, std::atoi(Argv[1])) : 20;
    TempDir Dir;
    std::string Root = Dir.Path();
    if (Argc > 2) {
        Root = Argv[2];
        if (Root.back() != '/') {
            Root += '/';
        }
    }
    FixtureBbs Bbs = FixtureDefault(Root);
    Bbs.Users.clear();
    for (int Number = 0; Number < UserCount; ++Number) {
        Bbs.Users.push_back({.Name = UserName(Number), .SecurityLevel = 10, .NoIndex = true});
    }
    // The applicants are users 9994 down to 9740: near the end of the file,
    // and in the NUV file in the reverse of their order in USERS.DAT.
    for (int I = 0; I < ApplicantCount; ++I) {
        Bbs.Applicants.push_back(FixtureApplicant(UserName(UserCount - 6 - I)));
    }
    FixtureWrite(Bbs);

    PtyRun Door = PtyCommand(QUORIX_BINARY, {"/M"}, Bbs.Root);
    Door.TimeoutMs = 60000;
    PtyRun Cat = PtyCommand("/bin/sh", {"-c", "cat HOSTDATA/USERS.DAT > /dev/null"}, Bbs.Root);
    Cat.TimeoutMs = 60000;

    // One run of each first, so both read from the page cache; then the two
    // take turns, so a busy moment of the machine falls on both alike.
    Timing Warm, DoorTimes, CatTimes;
    TimeRun(Door, Warm);
    TimeRun(Cat, Warm);
    for (int I = 0; I < Runs; ++I) {
        TimeRun(Door, DoorTimes);
        TimeRun(Cat, CatTimes);
    }
    std::sort(DoorTimes.Ms.begin(), DoorTimes.Ms.end());
    std::sort(CatTimes.Ms.begin(), CatTimes.Ms.end());
    if (PathExists(Bbs.DataDir + "QUORIX.LOG")) {
        std::fprintf(stderr, "quorix /M logged a change: the runs did not all do the same work\n");
        return 1;
    }

    double DoorMs = Median(DoorTimes);
    double CatMs = Median(CatTimes);
    std::printf("USERS.DAT: %d users, %d bytes; %d open applicants near its end; %d runs each\n",
                UserCount, UserCount * 1567, ApplicantCount, Runs);
    std::printf("%-34s %10s %10s\n", "", "median ms", "best ms");
    std::printf("%-34s %10.2f %10.2f\n", "quorix /M", DoorMs, DoorTimes.Ms.front());
    std::printf("%-34s %10.2f %10.2f\n", "cat USERS.DAT > /dev/null", CatMs, CatTimes.Ms.front());
    std::printf("quorix /M / cat: %.2fx (goal: at most 3x)\n", CatMs > 0 ? DoorMs / CatMs : 0.0);
    return Warm.Failed || DoorTimes.Failed || CatTimes.Failed ? 1 : 0;
}
