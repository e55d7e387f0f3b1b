// quorix-bench-synchronet: the door on a 10,000-user Synchronet user base
// next to the same door on a 10,000-user Renegade board, the runs of the two
// taken in turn (bench/bench_stats.h), program start included.
//
//  1. Start-up: `quorix /M` with no open applicant - the configuration, the
//     host's start-up (main.ini, or STRING.DAT), the node lock, the NUV file.
//  2. `/M` over 255 open applicants near the end of the user base: on
//     Synchronet name.dat read under its shared lock and each applicant's
//     record under its read lock, on Renegade USERS.DAT read once.
//
// The applicants stay at the new-user level, so every run does the same
// work and leaves the boards as it found them; the benchmark checks both.
//
//     quorix-bench-synchronet [RUNS]   (default 20 runs of each)
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <unistd.h>

#include "bench/bench_run.h"
#include "bench/bench_stats.h"
#include "store/synchronet_records.h"
#include "tests/support/fixture.h"
#include "tests/support/synchronet_board.h"
#include "tests/support/temp_dir.h"

namespace {

constexpr int Users = 10000;

std::string UserName(int Number) {
    char Name[32];
    std::snprintf(Name, sizeof Name, "Member %05d", Number);
    return Name;
}

struct Boards {
    FixtureBbs Renegade, Synchronet;
    std::string Before;
};

// The reference board's main.ini and node.dab with a user base of Users
// members, each record made from one Synchronet wrote; the applicants at
// the new-user level (5), the others at 50.
void WriteSynchronetUsers(const FixtureBbs& Bbs, int Applicants) {
    const std::string Dir = Bbs.SynchronetDir + "data/user/";
    SbbsRecord Template;
    if (!SbbsDecode(ReadFileBytes(Dir + "user.tab").substr(SbbsRecordSize, SbbsRecordSize),
                    Template)) {
        std::fprintf(stderr, "the reference board's user.tab cannot be read\n");
        std::exit(2);
    }
    std::string Records, Slots;
    for (int Number = 0; Number < Users; ++Number) {
        SbbsRecord R = Template;
        R.Fields[0] = std::to_string(Number + 1);
        R.Fields[SbbsAlias] = R.Fields[2] = UserName(Number);
        R.Fields[SbbsLevel] = Number >= Users - 6 - Applicants && Number < Users - 6 ? "5" : "50";
        Records += SbbsEncode(R).value();
        Slots += SbbsSlotBytes(UserName(Number));
    }
    WriteFileBytes(Dir + "user.tab", Records);
    WriteFileBytes(Dir + "name.dat", Slots);
}

// Both boards in Root: Renegade in renegade/, Synchronet in synchronet/;
// Applicants open applicants (none: one closed record, the start-up alone).
Boards Build(const std::string& Root, int Applicants) {
    Boards B{FixtureDefault(Root + "renegade/"), FixtureDefault(Root + "synchronet/"), ""};
    B.Renegade.Users.clear();
    for (int Number = 0; Number < Users; ++Number) {
        B.Renegade.Users.push_back(
            {.Name = UserName(Number), .SecurityLevel = 50, .NoIndex = true});
    }
    B.Synchronet.SynchronetFrom = SbbsReference("board");
    B.Synchronet.ConfigLines[8] = "5";
    B.Synchronet.ConfigLines[9] = "1";
    for (FixtureBbs* Bbs : {&B.Renegade, &B.Synchronet}) {
        for (int I = 0; I < std::max(Applicants, 1); ++I) {
            NuvRecord R = FixtureApplicant(UserName(Users - 7 - I));
            R.Closed = Applicants == 0;
            Bbs->Applicants.push_back(R);
        }
    }
    for (int I = 0; I < Applicants; ++I) {
        B.Renegade.Users[static_cast<std::size_t>(Users - 7 - I)].SecurityLevel = 10;
    }
    FixtureWrite(B.Renegade);
    FixtureWrite(B.Synchronet);
    WriteSynchronetUsers(B.Synchronet, Applicants);
    sync();
    B.Before = ReadFileBytes(B.Synchronet.SynchronetDir + "data/user/user.tab") +
               ReadFileBytes(B.Synchronet.DataDir + "quorix.DAT") +
               ReadFileBytes(B.Renegade.DataDir + "quorix.DAT");
    return B;
}

bool Changed(const Boards& B) {
    return PathExists(B.Synchronet.DataDir + "QUORIX.LOG") ||
           PathExists(B.Renegade.DataDir + "QUORIX.LOG") ||
           ReadFileBytes(B.Synchronet.SynchronetDir + "data/user/user.tab") +
                   ReadFileBytes(B.Synchronet.DataDir + "quorix.DAT") +
                   ReadFileBytes(B.Renegade.DataDir + "quorix.DAT") !=
               B.Before;
}

bool Compare(const std::string& Root, int Runs, int Applicants, const char* What) {
    Boards B = Build(Root, Applicants);
    const BenchProgram OnSynchronet{.Path = QUORIX_BINARY,
                                    .Args = {"/M"},
                                    .WorkDir = B.Synchronet.Root,
                                    .Env = {"QUORIX_HOST=" + FixtureHostSetting(B.Synchronet)}};
    const BenchProgram OnRenegade{
        .Path = QUORIX_BINARY, .Args = {"/M"}, .WorkDir = B.Renegade.Root};
    auto Time = [](const BenchProgram& Program) {
        BenchRun Run = BenchRunProgram(Program);
        return Run.ExitCode == 0 ? Run.EndMs : -1;
    };
    BenchSeries Sbbs{"quorix /M, Synchronet", {}, 0}, Rg{"quorix /M, Renegade", {}, 0};
    BenchAlternate(
        Runs, [&] { return Time(OnSynchronet); }, [&] { return Time(OnRenegade); }, Sbbs, Rg);
    std::printf("%s, %d users; %d runs of each in turn\n", What, Users, Runs);
    BenchPrintHeader();
    bool Failed = BenchPrintComparison(Sbbs, Rg, 0);
    if (Changed(B)) {
        std::printf("[quorix /M changed a board: the runs did not all do the same work]\n");
        Failed = true;
    }
    return Failed;
}

} // namespace

int main(int Argc, char** Argv) {
    const int Runs = Argc > 1 ? std::max(1, std::atoi(Argv[1])) : 20;
    TempDir Dir;
    bool Failed = Compare(Dir.Path() + "start/", Runs, 0, "Start-up (/M, no open applicant)");
    std::printf("\n");
    Failed = Compare(Dir.Path() + "pass/", Runs, 255, "/M over 255 open applicants") || Failed;
    return Failed ? 1 : 0;
}
