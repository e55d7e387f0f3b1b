// The fault and kill driver: each mode runs on a small board from scripted
// keys while the file operation table fails its N-th operation (EIO, ENOSPC
// or EACCES, once or from then on), cuts it short, or kills the door just
// before or after it, for every N the mode makes. After each run: a failure
// ended in the run-time error stop; the files are whole; nothing outside
// DataDir and KeepDir (and the host's user files) changed. Then a clean
// rerun must reach the end state of a run without faults.
//
// CI takes every few N; QUORIX_FAULT_FULL=1 takes every one.
#include <gtest/gtest.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <map>
#include <set>
#include <unistd.h>

#include "platform/fake/fault_files.h"
#include "platform/fake/script_run.h"
#include "shell/entry.h"
#include "store/host_records.h"
#include "store/nuv_record.h"
#include "tests/support/fixture.h"
#include "tests/support/temp_dir.h"

namespace {

using Files = std::map<std::string, std::string>; // path under Root -> bytes

struct Board {
    const char* Name;
    char Mode;
    std::function<void(FixtureBbs&)> Setup;
    std::string Keys; // at the local keyboard
};

// Every run of a board starts from a fresh board in the same directory, so
// files naming it (QUORIX.CFG) read the same.
FixtureBbs FreshBoard(const Board& B, const std::string& Root) {
    for (const auto& Entry : std::filesystem::directory_iterator(Root)) {
        std::filesystem::remove_all(Entry.path());
    }
    FixtureBbs Bbs = FixtureDefault(Root);
    B.Setup(Bbs);
    FixtureWrite(Bbs);
    return Bbs;
}

ValidationProfile CountingProfile() {
    // Addends make a validation applied twice visible in USERS.DAT.
    ValidationProfile P;
    P.NewLevel = 50;
    P.NewSecondLevel = 40;
    P.ShortAddend = 5;
    P.LongAddend = 100;
    P.NewText8 = "MEMBER";
    return P;
}

void WithAnswers(FixtureBbs& Bbs, const std::string& Name, std::uint8_t Level,
                 std::uint16_t Status = 0) {
    Bbs.Users.push_back({.Name = Name, .SecurityLevel = Level, .StatusSet = Status});
    NuvRecord R = FixtureApplicant(Name);
    Bbs.Applicants.push_back(R);
    Bbs.DataFiles[R.InfoFileName] = Name + "'s answers\r\n";
}

const Board Boards[] = {
    {"/M over sysop changes", 'M',
     [](FixtureBbs& Bbs) {
         WithAnswers(Bbs, "Ann Archer", 20); // validated by the sysop
         WithAnswers(Bbs, "Bob Baker", 5);   // lowered
         WithAnswers(Bbs, "Cat Cole", 10, HostStatusDeleted);
         WithAnswers(Bbs, "Dan Dale", 10); // unchanged
         NuvRecord Gone = FixtureApplicant("Eve Gone");
         Bbs.Applicants.push_back(Gone); // not in USERS.DAT
     },
     ""},
    {"/M creating the NUV file", 'M', [](FixtureBbs&) {}, ""},
    {"/V two votes that validate", 'V',
     [](FixtureBbs& Bbs) {
         Bbs.ChainLines = FixtureChainLines("Jane Doe", 2);
         Bbs.Users.push_back({.Name = "Jane Doe", .SecurityLevel = 50});
         WithAnswers(Bbs, "Ann Archer", 10);
         WithAnswers(Bbs, "Bob Baker", 10);
         Bbs.ConfigLines[6] = "1";
         Bbs.Profiles = {{'A', CountingProfile()}};
     },
     // The first pause; per applicant the menu, the answers' pause, the vote,
     // no comment, the pause; the results' and the last pause. Any key ends
     // a pause, so a rerun with fewer applicants still ends the same way.
     " y yn y yn   "},
    {"/N an application", 'N',
     [](FixtureBbs& Bbs) {
         Bbs.ChainLines = FixtureChainLines("Newt Bright", 3);
         Bbs.Users.push_back({.Name = "Newt Bright", .SecurityLevel = 10});
         WithAnswers(Bbs, "Ann Archer", 10);
         Bbs.Applicants[0].Closed = true; // the slot the application takes
     },
     // The real name, the town, the two pauses.
     "Newt B\rHarbor\r  "},
    {"/C a voted-out applicant", 'C',
     [](FixtureBbs& Bbs) {
         Bbs.ChainLines = FixtureChainLines("Bob Baker", 3);
         WithAnswers(Bbs, "Bob Baker", 10);
         Bbs.Applicants[0].Nuked = true;
         Bbs.Applicants[0].NoVotes = 3;
     },
     "   "},
    {"/C a voted-in applicant", 'C',
     [](FixtureBbs& Bbs) {
         Bbs.ChainLines = FixtureChainLines("Ann Archer", 3);
         WithAnswers(Bbs, "Ann Archer", 10);
         Bbs.Applicants[0].Validated = true;
         Bbs.Applicants[0].YesVotes = 3;
     },
     "   "},
};

Files Snapshot(const std::string& Root) {
    Files All;
    for (const auto& Entry : std::filesystem::recursive_directory_iterator(Root)) {
        if (!Entry.is_regular_file()) {
            continue;
        }
        std::string Path = Entry.path().string().substr(Root.size());
        // The lock file is made by the first lock and holds nothing.
        if (!Path.ends_with("QUORIX.LCK")) {
            All[Path] = ReadFileBytes(Entry.path().string());
        }
    }
    return All;
}

struct DoorRun {
    int Exit = -1;
    bool Fired = false;
    std::uint64_t Ops = 0;
};

DoorRun RunDoor(const FixtureBbs& Bbs, const Board& B, FaultPlan Plan, const std::string& Scratch) {
    Plan.CountFile = Scratch + "count";
    Plan.FiredFile = Scratch + "fired";
    std::filesystem::remove(Plan.CountFile);
    std::filesystem::remove(Plan.FiredFile);
    ScriptOutcome O = ScriptRun(ScriptCall::Local, ScriptLocalKeys(B.Keys), [&] {
        if (chdir(Bbs.Root.c_str()) != 0) {
            return 90;
        }
        FaultInstall(Plan);
        char Program[] = "quorix";
        char Mode[] = {'/', B.Mode, 0};
        char* Argv[] = {Program, Mode, nullptr};
        return QuorixMain(2, Argv);
    });
    DoorRun R;
    R.Exit = O.ExitCode;
    R.Fired = PathExists(Plan.FiredFile);
    if (PathExists(Plan.CountFile)) {
        R.Ops = std::stoull(ReadFileBytes(Plan.CountFile));
    }
    return R;
}

bool IsLineFile(const std::string& Path) {
    return Path.ends_with("QUORIX.LOG") || Path.ends_with("BLAKLIST.TXT");
}

// The records of a file of Size-byte records, each as it was before or as a
// run without faults left it.
std::string CheckRecords(const std::string& Name, const std::string& Now, const std::string& Before,
                         const std::string& Clean, std::size_t Size) {
    if (Now.size() % Size != 0) {
        return Name + " ends inside a record";
    }
    for (std::size_t At = 0; At < Now.size(); At += Size) {
        std::string R = Now.substr(At, Size);
        if (R != Before.substr(std::min(At, Before.size()), Size) &&
            R != Clean.substr(std::min(At, Clean.size()), Size)) {
            return Name + " record " + std::to_string(At / Size + 1) +
                   " is neither before nor after";
        }
    }
    return "";
}

// "" when every file is whole; else what is not.
std::string CheckWhole(const FixtureBbs& Bbs, const Files& Now, const Files& Before,
                       const Files& Clean) {
    const std::string Data = Bbs.DataDir.substr(Bbs.Root.size());
    const std::string Keep = Bbs.KeepDir.substr(Bbs.Root.size());
    const std::string Host = Bbs.HostDataDir.substr(Bbs.Root.size());
    auto Get = [](const Files& F, const std::string& P) {
        auto I = F.find(P);
        return I == F.end() ? std::string() : I->second;
    };
    std::set<std::string> Paths;
    for (const Files* F : {&Now, &Before}) {
        for (const auto& [P, Bytes] : *F) {
            Paths.insert(P);
        }
    }
    for (const std::string& P : Paths) {
        std::string Bytes = Get(Now, P);
        if (P == Data + "QUORIX.JNL") {
            return "a journal is left to apply";
        }
        if (P == Data + NuvFileName) {
            std::string Why = CheckRecords(P, Bytes, Get(Before, P), Get(Clean, P), NuvRecordSize);
            if (!Why.empty()) {
                return Why;
            }
        } else if (P == Host + "USERS.DAT" || P == Host + "USERS.IDX") {
            std::size_t Size = P.ends_with("DAT") ? HostUserSize : HostIndexSize;
            std::string Why = CheckRecords(P, Bytes, Get(Before, P), Get(Clean, P), Size);
            if (!Why.empty()) {
                return Why;
            }
        } else if (IsLineFile(P)) {
            if (!Bytes.empty() && !Bytes.ends_with("\r\n")) {
                return P + " ends inside a line";
            }
        } else if (!P.starts_with(Data) && !P.starts_with(Keep)) {
            if (Now.count(P) != Before.count(P) || Bytes != Get(Before, P)) {
                return P + " outside DataDir and KeepDir changed";
            }
        }
    }
    return "";
}

std::multiset<std::string> Lines(const std::string& Bytes) {
    std::multiset<std::string> All;
    std::size_t At = 0;
    while (At < Bytes.size()) {
        std::size_t End = Bytes.find("\r\n", At);
        End = End == std::string::npos ? Bytes.size() : End;
        All.insert(Bytes.substr(At, End - At));
        At = End + 2;
    }
    return All;
}

// "" when the rerun reached the clean end state; line files may hold a line
// more than once, counted in Twice.
std::string CheckEndState(const Files& Now, const Files& Clean, int& Twice) {
    std::set<std::string> Paths;
    for (const Files* F : {&Now, &Clean}) {
        for (const auto& [P, Bytes] : *F) {
            Paths.insert(P);
        }
    }
    for (const std::string& P : Paths) {
        auto N = Now.find(P);
        auto C = Clean.find(P);
        if (N == Now.end() || C == Clean.end()) {
            return P + (N == Now.end() ? " is missing" : " should not be there");
        }
        if (IsLineFile(P)) {
            std::multiset<std::string> Got = Lines(N->second);
            std::multiset<std::string> Want = Lines(C->second);
            if (std::set<std::string>(Got.begin(), Got.end()) !=
                std::set<std::string>(Want.begin(), Want.end())) {
                return P + " holds other lines";
            }
            Twice += static_cast<int>(Got.size() - Want.size());
        } else if (N->second != C->second) {
            return P + " differs";
        }
    }
    return "";
}

struct Figures {
    std::uint64_t Ops = 0;
    int Injected = 0, Kills = 0, Whole = 0, Complete = 0, Recovered = 0, Twice = 0;
};

const char* KindName(FaultKind K) {
    switch (K) {
    case FaultKind::FailOnce:
        return "fail once";
    case FaultKind::FailFromThenOn:
        return "fail from then on";
    case FaultKind::ShortWrite:
        return "short write";
    case FaultKind::KillBefore:
        return "kill before";
    case FaultKind::KillAfter:
        return "kill after";
    default:
        return "none";
    }
}

Figures Drive(const Board& B) {
    Figures Fig;
    TempDir Scratch;
    const std::string S = Scratch.Path();
    TempDir Dir;
    Files Clean;
    int CleanExit = 0;
    {
        FixtureBbs Bbs = FreshBoard(B, Dir.Path());
        DoorRun R = RunDoor(Bbs, B, {}, S);
        CleanExit = R.Exit;
        Fig.Ops = R.Ops;
        Clean = Snapshot(Bbs.Root);
        EXPECT_TRUE(CleanExit == 0 || CleanExit == 1) << B.Name << ": " << CleanExit;
        EXPECT_EQ(CheckWhole(Bbs, Clean, Clean, Clean), "") << B.Name;
    }
    const bool Full = std::getenv("QUORIX_FAULT_FULL") != nullptr;
    const std::uint64_t Stride = Full ? 1 : std::max<std::uint64_t>(1, Fig.Ops / 8);
    const int Errnos[] = {EIO, ENOSPC, EACCES};
    int Reported = 0;
    for (std::uint64_t N = 1; N <= Fig.Ops; N += Stride) {
        for (FaultKind K : {FaultKind::FailOnce, FaultKind::FailFromThenOn, FaultKind::ShortWrite,
                            FaultKind::KillBefore, FaultKind::KillAfter}) {
            FixtureBbs Bbs = FreshBoard(B, Dir.Path());
            Files Before = Snapshot(Bbs.Root);
            FaultPlan Plan{.Kind = K, .At = N, .Errno = Errnos[N % 3]};
            DoorRun R = RunDoor(Bbs, B, Plan, S);
            if (!R.Fired) {
                continue;
            }
            const bool Kill = K == FaultKind::KillBefore || K == FaultKind::KillAfter;
            ++(Kill ? Fig.Kills : Fig.Injected);
            std::string Where = std::string(B.Name) + ", operation " + std::to_string(N) + ", " +
                                KindName(K) + ": ";
            if (!Kill) {
                // Never an orderly end after a failed operation.
                EXPECT_TRUE(R.Exit > 1 && R.Exit != ScriptEndedExitCode) << Where << R.Exit;
            }
            Files Left = Snapshot(Bbs.Root);
            Fig.Whole += CheckWhole(Bbs, Left, Before, Clean).empty();
            // A run stopped after its work was all done (an application
            // stored, then NUVFINAL.ANS unreadable) is not run again: the
            // caller has applied.
            int Twice = 0;
            if (CheckEndState(Left, Clean, Twice).empty()) {
                ++Fig.Complete;
                Fig.Twice += Twice;
                continue;
            }
            DoorRun Again = RunDoor(Bbs, B, {}, S);
            Files After = Snapshot(Bbs.Root);
            std::string Why = Again.Exit == CleanExit ? CheckEndState(After, Clean, Fig.Twice)
                                                      : "rerun ended " + std::to_string(Again.Exit);
            if (Why.empty()) {
                ++Fig.Recovered;
            } else if (++Reported <= 5) {
                ADD_FAILURE() << Where << Why;
            }
        }
    }
    std::printf("%-28s %4llu operations %4d injected %4d kills %4d whole at once %4d done "
                "before the fault %4d recovered by rerun %4d lines twice\n",
                B.Name, static_cast<unsigned long long>(Fig.Ops), Fig.Injected, Fig.Kills,
                Fig.Whole, Fig.Complete, Fig.Recovered, Fig.Twice);
    return Fig;
}

TEST(FaultDriver, EveryModeSurvivesFailuresAndKills) {
    for (const Board& B : Boards) {
        Figures Fig = Drive(B);
        EXPECT_GT(Fig.Ops, 0u) << B.Name;
        EXPECT_EQ(Fig.Complete + Fig.Recovered, Fig.Injected + Fig.Kills) << B.Name;
    }
}

} // namespace
