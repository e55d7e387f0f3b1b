// The fault and kill driver: each mode, and each of the sysop's commands on
// one case, runs on a small board from scripted keys while the file operation table fails its N-th
// operation (EIO, ENOSPC or EACCES, once or from then on), cuts it short, or kills the door just
// before or after it, for every N the mode makes. After each run: a failure
// ended in the run-time error stop; nothing outside DataDir and KeepDir (and
// the host's user files) changed. Then the host signs a new caller up, a
// different caller runs the door (another vote, another application), and a
// maintenance pass follows: the new user is whole, and every decision is
// either wholly there (record, USERS.DAT, USERS.IDX, answer file, blacklist,
// its log line once) or wholly absent. One board runs on ENiGMA½'s user
// database instead of the Renegade files: there each user's rows are as
// before or as after, and the decisions are his status and groups. Two run
// on a Synchronet user base: each user.tab record, name.dat slot and node
// record is as before or as after (the time of the change aside), the tree
// reads as Synchronet reads it, and the decisions are the quick-validation
// and del_user's marks.
//
// CI takes every few N; QUORIX_FAULT_FULL=1 takes every one.
#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <map>
#include <set>
#include <unistd.h>

#include "platform/fake/fault_files.h"
#include "platform/fake/power_cut.h"
#include "platform/fake/script_run.h"
#include "shell/entry.h"
#include "store/board.h"
#include "store/host_records.h"
#include "store/host_setting.h"
#include "store/journal_recovery.h"
#include "store/nuv_record.h"
#include "store/synchronet_records.h"
#include "tests/support/enigma_board.h"
#include "tests/support/fixture.h"
#include "tests/support/synchronet_board.h"
#include "tests/support/temp_dir.h"

namespace {

using Files = std::map<std::string, std::string>; // path under Root -> bytes

struct Board {
    const char* Id; // the test's name
    const char* Name;
    char Mode;
    std::function<void(FixtureBbs&)> Setup;
    std::string Keys; // at the local keyboard
    // The different caller of the run after a fault: his drop file lines,
    // his mode and keys.
    std::vector<std::string> OtherCaller;
    char OtherMode;
    std::string OtherKeys;
    // A sysop's command line in place of the mode (quorix --validate NAME).
    std::vector<std::string> Command{};
};

// Kim Kay, a member at level 50 who votes NO on everyone still open, or
// calls in for a mode that finds nothing of his.
const std::vector<std::string> Kim = FixtureChainLines("Kim Kay", 4);
const std::string KimVotesNo = " y nn y nn   ";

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

void WithKim(FixtureBbs& Bbs) {
    Bbs.Users.push_back({.Name = "Kim Kay", .SecurityLevel = 50});
}

void WithAnswers(FixtureBbs& Bbs, const std::string& Name, std::uint8_t Level,
                 std::uint16_t Status = 0) {
    Bbs.Users.push_back({.Name = Name, .SecurityLevel = Level, .StatusSet = Status});
    NuvRecord R = FixtureApplicant(Name);
    Bbs.Applicants.push_back(R);
    Bbs.DataFiles[R.InfoFileName] = Name + "'s answers\r\n";
}

// The reference Synchronet board, its new-user level and quick-validation
// set 1 in QUORIX.CFG, Names in limbo with their answers.
void OnSynchronet(FixtureBbs& Bbs, const std::vector<std::string>& Names) {
    Bbs.SynchronetFrom = SbbsReference("board");
    Bbs.ConfigLines[8] = "5";
    Bbs.ConfigLines[9] = "1";
    for (const std::string& Name : Names) {
        NuvRecord R = FixtureApplicant(Name);
        Bbs.Applicants.push_back(R);
        Bbs.DataFiles[R.InfoFileName] = Name + "'s answers\r\n";
    }
}

// A board where the sysop decides: Ann Archer voted in and waiting for him,
// Bob Baker open; Kim Kay's NO votes reach no threshold.
void SysopDecides(FixtureBbs& Bbs) {
    Bbs.SettingsFile = "decide = sysop\r\n";
    WithKim(Bbs);
    WithAnswers(Bbs, "Ann Archer", 10);
    WithAnswers(Bbs, "Bob Baker", 10);
    NuvRecord& Ann = Bbs.Applicants[0];
    Ann.Waiting = NuvWait::VotedIn;
    Ann.YesVotes = 1;
    Ann.Voters[1] = "Jane Doe";
    Bbs.ConfigLines[6] = "1";
    Bbs.Profiles = {{'A', CountingProfile()}};
}

const Board Boards[] = {
    {"MaintenanceOverSysopChanges",
     "/M over sysop changes",
     'M',
     [](FixtureBbs& Bbs) {
         WithAnswers(Bbs, "Ann Archer", 20); // validated by the sysop
         WithAnswers(Bbs, "Bob Baker", 5);   // lowered
         WithAnswers(Bbs, "Cat Cole", 10, HostStatusDeleted);
         WithAnswers(Bbs, "Dan Dale", 10); // unchanged
         NuvRecord Gone = FixtureApplicant("Eve Gone");
         Bbs.Applicants.push_back(Gone); // not in USERS.DAT
     },
     "",
     {},
     'M',
     ""},
    {"MaintenanceCreatingTheNuvFile",
     "/M creating the NUV file",
     'M',
     [](FixtureBbs&) {},
     "",
     {},
     'M',
     ""},
    {"VotingTwoVotesThatValidate", "/V two votes that validate", 'V',
     [](FixtureBbs& Bbs) {
         Bbs.ChainLines = FixtureChainLines("Jane Doe", 2);
         Bbs.Users.push_back({.Name = "Jane Doe", .SecurityLevel = 50});
         WithKim(Bbs);
         WithAnswers(Bbs, "Ann Archer", 10);
         WithAnswers(Bbs, "Bob Baker", 10);
         Bbs.ConfigLines[6] = "1";
         Bbs.ConfigLines[7] = "1";
         Bbs.Profiles = {{'A', CountingProfile()}};
     },
     // The first pause; per applicant the menu, the answers' pause, the vote,
     // no comment, the pause; the results' and the last pause. Any key ends
     // a pause, so a run with fewer applicants still ends the same way.
     " y yn y yn   ", Kim, 'V', KimVotesNo},
    {"ApplicationStored", "/N an application", 'N',
     [](FixtureBbs& Bbs) {
         Bbs.ChainLines = FixtureChainLines("Newt Bright", 3);
         Bbs.Users.push_back({.Name = "Newt Bright", .SecurityLevel = 10});
         Bbs.Users.push_back({.Name = "Kim Kay", .SecurityLevel = 10});
         WithAnswers(Bbs, "Ann Archer", 10);
         Bbs.Applicants[0].Closed = true; // the slot the application takes
     },
     // The real name, the town, the two pauses.
     "Newt B\rHarbor\r  ", Kim, 'N', "Kim K\rDale\r  "},
    {"CallbackVotedOut", "/C a voted-out applicant", 'C',
     [](FixtureBbs& Bbs) {
         Bbs.ChainLines = FixtureChainLines("Bob Baker", 3);
         WithAnswers(Bbs, "Bob Baker", 10);
         Bbs.Applicants[0].Nuked = true;
         Bbs.Applicants[0].NoVotes = 3;
         WithKim(Bbs);
     },
     "   ", Kim, 'C', "   "},
    {"CallbackVotedIn", "/C a voted-in applicant", 'C',
     [](FixtureBbs& Bbs) {
         Bbs.ChainLines = FixtureChainLines("Ann Archer", 3);
         WithAnswers(Bbs, "Ann Archer", 10);
         Bbs.Applicants[0].Validated = true;
         Bbs.Applicants[0].YesVotes = 3;
         WithKim(Bbs);
     },
     "   ", Kim, 'C', "   "},
    {"VotingTwoVotesThatValidateOnEnigma", "/V two votes that validate, ENiGMA", 'V',
     [](FixtureBbs& Bbs) {
         Bbs.ChainLines = FixtureChainLines("Jane Doe", 2);
         Bbs.EnigmaUsers = std::vector<EnigmaFixtureUser>{{"Jane Doe", 2, {"users"}},
                                                          {"Kim Kay", 2, {"users"}},
                                                          {"Ann Archer", 2, {"newusers"}},
                                                          {"Bob Baker", 1}};
         WithAnswers(Bbs, "Ann Archer", 10);
         WithAnswers(Bbs, "Bob Baker", 10);
         Bbs.ConfigLines[6] = "1";
         Bbs.ConfigLines[7] = "1";
     },
     " y yn y yn   ", Kim, 'V', KimVotesNo},
    {"VotingValidateAndDeleteOnSynchronet", "/V YES and NO, Synchronet", 'V',
     [](FixtureBbs& Bbs) {
         Bbs.ChainLines = FixtureChainLines("Voter One", 1);
         OnSynchronet(Bbs, {"Alice Gray", "Ben Stone"});
         Bbs.ConfigLines[6] = "1";
         Bbs.ConfigLines[7] = "1";
     },
     " y yn y nn   ", Kim, 'V', KimVotesNo},
    {"CallbackVotedOutOnSynchronet", "/C a voted-out applicant, Synchronet", 'C',
     [](FixtureBbs& Bbs) {
         Bbs.ChainLines = FixtureChainLines("Ben Stone", 3);
         OnSynchronet(Bbs, {"Ben Stone"});
         Bbs.Applicants[0].Nuked = true;
         Bbs.Applicants[0].NoVotes = 3;
     },
     "   ", Kim, 'C', "   "},
    {"SysopValidatesAWaitingCase",
     "--validate a waiting case",
     'M',
     SysopDecides,
     "",
     Kim,
     'V',
     KimVotesNo,
     {"--validate", "Ann Archer"}},
    {"SysopVotesOutAnOpenCase",
     "--vote-out an open case",
     'M',
     SysopDecides,
     "",
     Kim,
     'V',
     KimVotesNo,
     {"--vote-out", "Bob Baker"}},
    {"SysopReopensAWaitingCase",
     "--reopen a waiting case",
     'M',
     SysopDecides,
     "",
     Kim,
     'V',
     KimVotesNo,
     {"--reopen", "Ann Archer"}},
    {"SysopClosesACase",
     "--close a waiting case",
     'M',
     SysopDecides,
     "",
     Kim,
     'V',
     KimVotesNo,
     {"--close", "Ann Archer"}},
};

// The rows of ENiGMA½'s user tables in a snapshot, under this name rather
// than the database's bytes, which SQLite rewrites as it likes.
const std::string EnigmaRows = "(ENiGMA users)";

Files Snapshot(const std::string& Root) {
    Files All;
    for (const auto& Entry : std::filesystem::recursive_directory_iterator(Root)) {
        if (!Entry.is_regular_file()) {
            continue;
        }
        std::string Path = Entry.path().string().substr(Root.size());
        // The lock file is made by the first lock and holds nothing.
        if (Path.ends_with("user.sqlite3")) {
            All[EnigmaRows] = EnigmaFixtureDump(Entry.path().string());
        } else if (!Path.ends_with("QUORIX.LCK") && !Path.ends_with("user.sqlite3-wal") &&
                   !Path.ends_with("user.sqlite3-shm")) {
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

DoorRun RunDoor(const FixtureBbs& Bbs, char Mode, const std::string& Keys, FaultPlan Plan,
                const std::string& Scratch, const std::vector<std::string>& Command = {}) {
    Plan.CountFile = Scratch + "count";
    Plan.FiredFile = Scratch + "fired";
    std::filesystem::remove(Plan.CountFile);
    std::filesystem::remove(Plan.FiredFile);
    ScriptOutcome O = ScriptRun(ScriptCall::Local, ScriptLocalKeys(Keys), [&] {
        if (chdir(Bbs.Root.c_str()) != 0) {
            return 90;
        }
        if (Bbs.EnigmaUsers || !Bbs.SynchronetFrom.empty()) {
            setenv("QUORIX_HOST", FixtureHostSetting(Bbs).c_str(), 1);
        } else {
            unsetenv("QUORIX_HOST");
        }
        FaultInstall(Plan);
        std::vector<std::string> Words = {"quorix", std::string{'/', Mode}};
        if (!Command.empty()) {
            Words.resize(1);
            Words.insert(Words.end(), Command.begin(), Command.end());
        }
        std::vector<char*> Argv;
        for (std::string& Word : Words) {
            Argv.push_back(Word.data());
        }
        Argv.push_back(nullptr);
        return QuorixMain(static_cast<int>(Words.size()), Argv.data());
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

// A user.tab with the fields that hold the time of a change (EXPIRE,
// DELDATE) emptied, which two runs write a second apart; other files as
// they are.
std::string WithoutTimes(const std::string& Bytes) {
    if (Bytes.size() % SbbsRecordSize != 0 || Bytes.empty() || Bytes[SbbsRecordText] != '\n') {
        return Bytes;
    }
    std::string Out;
    for (std::size_t At = 0; At < Bytes.size(); At += SbbsRecordSize) {
        SbbsRecord R;
        if (!SbbsDecode(Bytes.substr(At, SbbsRecordSize), R)) {
            return Bytes;
        }
        R.Fields[SbbsExpire].clear();
        R.Fields[SbbsDelDate].clear();
        Out += SbbsEncode(R).value();
    }
    return Out;
}

// Each ENiGMA½ user's rows, by his id, from a dump of the tables.
std::map<std::string, std::string> RowsByUser(const std::string& Dump) {
    std::map<std::string, std::string> Of;
    std::size_t At = 0;
    while (At < Dump.size()) {
        std::size_t End = Dump.find('\n', At);
        const std::string Row = Dump.substr(At, End - At);
        const std::size_t Blank = Row.find(' ');
        Of[Row.substr(Blank + 1, Row.find(' ', Blank + 1) - Blank - 1)] += Row + "\n";
        At = End + 1;
    }
    return Of;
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
        if (P == EnigmaRows) {
            std::map<std::string, std::string> Was = RowsByUser(Get(Before, P)),
                                               After = RowsByUser(Get(Clean, P));
            for (const auto& [Id, Rows] : RowsByUser(Bytes)) {
                if (Rows != Was[Id] && Rows != After[Id]) {
                    return "ENiGMA user " + Id + " is neither before nor after";
                }
            }
            continue;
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
        } else if (P.ends_with("user.tab") || P.ends_with("name.dat") || P.ends_with("node.dab")) {
            const std::size_t Size = P.ends_with("user.tab")   ? SbbsRecordSize
                                     : P.ends_with("name.dat") ? SbbsSlotSize
                                                               : SbbsNodeSize;
            std::string Why = CheckRecords(P, WithoutTimes(Bytes), WithoutTimes(Get(Before, P)),
                                           WithoutTimes(Get(Clean, P)), Size);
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

std::vector<std::string> Lines(const std::string& Bytes) {
    std::vector<std::string> All;
    std::size_t At = 0;
    while (At < Bytes.size()) {
        std::size_t End = Bytes.find("\r\n", At);
        End = End == std::string::npos ? Bytes.size() : End;
        All.push_back(Bytes.substr(At, End - At));
        At = End + 2;
    }
    return All;
}

int CountLines(const std::vector<std::string>& All, const std::string& Part) {
    return static_cast<int>(std::count_if(All.begin(), All.end(), [&](const std::string& L) {
        return L.find(Part) != std::string::npos;
    }));
}

// The new user the host signs up between the runs: a record at the end of
// USERS.DAT and an entry at the end of USERS.IDX, as the host appends them.
struct SignUp {
    std::string User, Index;
};

SignUp HostSignsUp(const FixtureBbs& Bbs) {
    if (!Bbs.SynchronetFrom.empty()) {
        // As newuserdat appends a user: his record and his name.dat slot.
        const std::string Users = Bbs.SynchronetDir + "data/user/user.tab";
        const std::string Names = Bbs.SynchronetDir + "data/user/name.dat";
        const std::string All = ReadFileBytes(Users);
        SbbsRecord R;
        EXPECT_TRUE(SbbsDecode(All.substr(SbbsRecordSize, SbbsRecordSize), R));
        R.Fields[0] = std::to_string(All.size() / SbbsRecordSize + 1);
        R.Fields[SbbsAlias] = R.Fields[2] = R.Fields[3] = "Lee Late";
        SignUp New{SbbsEncode(R).value(), SbbsSlotBytes("Lee Late")};
        WriteFileBytes(Users, All + New.User);
        WriteFileBytes(Names, ReadFileBytes(Names) + New.Index);
        return New;
    }
    if (Bbs.EnigmaUsers) {
        EnigmaFixtureExec(FixtureEnigmaDatabase(Bbs),
                          "INSERT INTO user (user_name) VALUES ('Lee Late');"
                          "INSERT INTO user_property SELECT id, 'account_status', '1' FROM user "
                          "WHERE user_name = 'Lee Late'");
        return {};
    }
    HostUserRecord U = HostUserNew();
    U.Name = "Lee Late";
    U.SecurityLevel = 10;
    HostUserEncode(U);
    HostIndexRecord I = HostIndexNew();
    I.Name = "LEE LATE";
    HostIndexEncode(I);
    SignUp New{std::string(reinterpret_cast<const char*>(U.Image.data()), HostUserSize),
               std::string(reinterpret_cast<const char*>(I.Image.data()), HostIndexSize)};
    WriteFileBytes(Bbs.HostDataDir + "USERS.DAT",
                   ReadFileBytes(Bbs.HostDataDir + "USERS.DAT") + New.User);
    WriteFileBytes(Bbs.HostDataDir + "USERS.IDX",
                   ReadFileBytes(Bbs.HostDataDir + "USERS.IDX") + New.Index);
    return New;
}

// "" when every decision on the board is wholly there or wholly absent.
// On Synchronet: each applicant quick-validated with set 1 once (its
// credits added once) or not at all, deleted as del_user deletes or not,
// each with its log line and the rest of the decision.
std::string CheckSynchronetDecisions(const FixtureBbs& Bbs, const SignUp& New,
                                     const std::vector<std::string>& Log,
                                     const std::vector<std::string>& Banned) {
    const std::string Users = ReadFileBytes(Bbs.SynchronetDir + "data/user/user.tab");
    if (!Users.ends_with(New.User) ||
        !ReadFileBytes(Bbs.SynchronetDir + "data/user/name.dat").ends_with(New.Index)) {
        return "the host's new user is not whole";
    }
    const std::vector<std::string> Faults = SbbsUserBaseFaults(Bbs.SynchronetDir);
    if (!Faults.empty()) {
        return "Synchronet would not read it: " + Faults[0];
    }
    for (const NuvRecord& R : FixtureReadApplicants(Bbs)) {
        const std::string Who = R.Name + ": ";
        SbbsRecord U;
        for (std::size_t At = 0; At < Users.size(); At += SbbsRecordSize) {
            SbbsRecord Each;
            if (SbbsDecode(Users.substr(At, SbbsRecordSize), Each) &&
                Each.Fields[SbbsAlias] == R.Name) {
                U = Each;
            }
        }
        if (U.Fields.empty()) {
            continue;
        }
        const int Validations = CountLines(Log, R.Name + " VALIDATED 0 NO") +
                                CountLines(Log, R.Name + " VALIDATED 1 NO");
        const int Listed = static_cast<int>(std::count(Banned.begin(), Banned.end(), R.Name));
        const std::uint64_t Credits = SbbsDecimalValue(U.Fields[SbbsCredits]);
        const bool Validated = U.Fields[SbbsLevel] == "20";
        if (Credits != 0 && Credits != 1048576) {
            return Who + "credits " + std::to_string(Credits) + ": validated more than once";
        }
        if (Validated != (Credits == 1048576) || Validated != (Validations == 1) ||
            (Validated && !R.Validated)) {
            return Who + "validation half there";
        }
        const bool Deleted = (SbbsHexValue(U.Fields[SbbsMisc]) & SbbsMiscDeleted) != 0;
        if (Deleted != (Listed == 1) || Deleted != !U.Fields[SbbsDelDate].empty()) {
            return Who + "deletion half there";
        }
        if (Deleted && (PathExists(Bbs.DataDir + R.InfoFileName) || !R.Closed)) {
            return Who + "deleted, the case or answers left";
        }
    }
    return "";
}

std::string CheckDecisions(const FixtureBbs& Bbs, const SignUp& New) {
    const bool Enigma = Bbs.EnigmaUsers.has_value();
    const std::string Db = FixtureEnigmaDatabase(Bbs);
    if (!Bbs.SynchronetFrom.empty()) {
        // Checked below.
    } else if (Enigma ? EnigmaFixtureStatus(Db, "Lee Late") != 1
                      : !ReadFileBytes(Bbs.HostDataDir + "USERS.DAT").ends_with(New.User) ||
                            !ReadFileBytes(Bbs.HostDataDir + "USERS.IDX").ends_with(New.Index)) {
        return "the host's new user is not whole";
    }
    for (const char* Left : {"QUORIX.JNL", "QUORIX.BAD"}) {
        if (PathExists(Bbs.DataDir + Left)) {
            return std::string(Left) + " is left";
        }
    }
    const std::vector<std::string> Log = PathExists(Bbs.DataDir + "QUORIX.LOG")
                                             ? Lines(ReadFileBytes(Bbs.DataDir + "QUORIX.LOG"))
                                             : std::vector<std::string>{};
    const std::vector<std::string> Banned = PathExists(Bbs.DataDir + "BLAKLIST.TXT")
                                                ? Lines(ReadFileBytes(Bbs.DataDir + "BLAKLIST.TXT"))
                                                : std::vector<std::string>{};
    if (!Bbs.SynchronetFrom.empty()) {
        return CheckSynchronetDecisions(Bbs, New, Log, Banned);
    }
    std::vector<HostUserRecord> Host = FixtureReadUsers(Bbs);
    for (const NuvRecord& R : FixtureReadApplicants(Bbs)) {
        if (R.Name == "TEMP") {
            continue;
        }
        const std::string Who = R.Name + ": ";
        auto H = std::find_if(Host.begin(), Host.end(),
                              [&](const HostUserRecord& U) { return U.Name == R.Name; });
        const int Validations = CountLines(Log, R.Name + " VALIDATED 0 NO") +
                                CountLines(Log, R.Name + " VALIDATED 1 NO") +
                                CountLines(Log, R.Name + " VALIDATED 2 NO") +
                                CountLines(Log, R.Name + " VALIDATED by the sysop");
        const int Deletions = CountLines(Log, R.Name + " DELETED   ");
        const int Listed = static_cast<int>(std::count(Banned.begin(), Banned.end(), R.Name));
        if (Validations > 1 || Deletions > 1 || Listed > 1) {
            return Who + "a decision logged or listed twice";
        }
        // Given the group (an inactive one activated), or disabled: once or
        // not at all, each with its log line.
        if (Enigma) {
            const int Status = EnigmaFixtureStatus(Db, R.Name);
            const std::vector<std::string> Groups = EnigmaFixtureGroups(Db, R.Name);
            const bool Activated =
                Status == 2 && std::find(Groups.begin(), Groups.end(), "users") != Groups.end();
            if (Status != 0 && Status != 1 && Status != 2) {
                return Who + "status " + std::to_string(Status) + " in ENiGMA";
            }
            if (Activated != (Validations == 1) || (Validations == 1 && !R.Validated)) {
                return Who + "validation half there";
            }
            if ((Status == 0) != (Listed == 1)) {
                return Who + "deletion half there";
            }
            if (Status == 0 && (PathExists(Bbs.DataDir + R.InfoFileName) || !R.Closed)) {
                return Who + "deleted, the case or answers left";
            }
        }
        // The profile adds 5 to ShortTotal: applied once or not at all, and
        // its log line with it.
        if (!Enigma && H != Host.end()) {
            if (H->ShortTotal != 0 && H->ShortTotal != 5) {
                return Who + "validated " + std::to_string(H->ShortTotal / 5) + " times";
            }
            if ((H->ShortTotal == 5) != (Validations == 1) || (Validations == 1 && !R.Validated)) {
                return Who + "validation half there";
            }
            const bool Deleted = (H->StatusSet & HostStatusDeleted) != 0;
            if (Deleted != (Listed == 1)) {
                return Who + "deletion half there";
            }
            if (Deleted && (PathExists(Bbs.DataDir + R.InfoFileName) || !R.Closed)) {
                return Who + "deleted, the case or answers left";
            }
            if (R.Validated && R.Nuked && (Deleted || H->ShortTotal == 5)) {
                return Who + "validated and deleted";
            }
        }
        const bool Kept = PathExists(Bbs.KeepDir + R.InfoFileName);
        if (Kept && !(R.Validated && R.Closed)) {
            return Who + "answers kept without a validation";
        }
        if (Kept && PathExists(Bbs.DataDir + R.InfoFileName)) {
            return Who + "answers in both places";
        }
    }
    return "";
}

struct Figures {
    std::uint64_t Ops = 0;
    int Injected = 0, Kills = 0, Whole = 0, Consistent = 0;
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
    {
        FixtureBbs Bbs = FreshBoard(B, Dir.Path());
        DoorRun R = RunDoor(Bbs, B.Mode, B.Keys, {}, S, B.Command);
        Fig.Ops = R.Ops;
        Clean = Snapshot(Bbs.Root);
        EXPECT_TRUE(R.Exit == 0 || R.Exit == 1) << B.Name << ": " << R.Exit;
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
            DoorRun R = RunDoor(Bbs, B.Mode, B.Keys, Plan, S, B.Command);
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
            // The host signs a caller up; another caller runs the door; the
            // nightly pass.
            SignUp New = HostSignsUp(Bbs);
            FixtureBbs Other = Bbs;
            if (!B.OtherCaller.empty()) {
                WriteFileBytes(Bbs.DropDir + "CHAIN.TXT", FixtureCrLf(B.OtherCaller));
            }
            DoorRun Again = RunDoor(Other, B.OtherMode, B.OtherKeys, {}, S);
            DoorRun Pass = RunDoor(Other, 'M', "", {}, S);
            std::string Why = Again.Exit != 0 && Again.Exit != 1
                                  ? "the other caller's run ended " + std::to_string(Again.Exit)
                              : Pass.Exit != 0 ? "the pass after ended " + std::to_string(Pass.Exit)
                                               : CheckDecisions(Bbs, New);
            if (Why.empty()) {
                ++Fig.Consistent;
            } else if (++Reported <= 5) {
                ADD_FAILURE() << Where << Why;
            }
        }
    }
    std::printf("%-28s %4llu operations %4d injected %4d kills %4d whole at once "
                "%4d consistent after another caller and a pass\n",
                B.Name, static_cast<unsigned long long>(Fig.Ops), Fig.Injected, Fig.Kills,
                Fig.Whole, Fig.Consistent);
    return Fig;
}

// One test a board, named by it, so that a failure says which mode.
class FaultDriver : public ::testing::TestWithParam<std::size_t> {};

TEST_P(FaultDriver, SurvivesFailuresAndKills) {
    const Board& B = Boards[GetParam()];
    Figures Fig = Drive(B);
    EXPECT_GT(Fig.Ops, 0u) << B.Name;
    EXPECT_EQ(Fig.Consistent, Fig.Injected + Fig.Kills) << B.Name;
}

INSTANTIATE_TEST_SUITE_P(Modes, FaultDriver, ::testing::Range<std::size_t>(0, std::size(Boards)),
                         [](const ::testing::TestParamInfo<std::size_t>& Info) {
                             return std::string(Boards[Info.param].Id);
                         });

// The power-cut driver: each mode runs with the power cut just before its
// N-th file-changing operation (platform/fake/power_cut.h), everything not
// yet synced thrown away, for every N. Then the next run's recovery; what it
// leaves must hold every group of changes acknowledged before the cut (the
// NUV file, USERS.DAT, USERS.IDX, the blacklist and KeepDir exactly as after
// that group or a later one, the log's lines so far, the answer files) -
// then the host signs a caller up, a different caller runs the door and a
// maintenance pass follows, with the kill driver's checks.

struct CutRun {
    int Exit = -1;
    bool Fired = false;
    std::uint64_t Ops = 0;
    std::vector<std::uint64_t> Acks;
};

CutRun RunCut(const FixtureBbs& Bbs, const Board& B, std::uint64_t At, const std::string& Scratch,
              bool Snapshots) {
    PowerCutPlan Plan{.At = At,
                      .Root = Bbs.Root,
                      .Attic = Scratch + "attic",
                      .CountFile = Scratch + "count",
                      .FiredFile = Scratch + "fired",
                      .AckFile = Scratch + "acks",
                      .SnapshotDir = Snapshots ? Scratch + "acked" : ""};
    for (const std::string& Old :
         {Plan.Attic, Plan.CountFile, Plan.FiredFile, Plan.AckFile, Scratch + "acked"}) {
        std::filesystem::remove_all(Old);
    }
    std::filesystem::create_directories(Plan.Attic);
    ScriptOutcome O = ScriptRun(ScriptCall::Local, ScriptLocalKeys(B.Keys), [&] {
        if (chdir(Bbs.Root.c_str()) != 0) {
            return 90;
        }
        if (!Bbs.SynchronetFrom.empty()) {
            setenv("QUORIX_HOST", FixtureHostSetting(Bbs).c_str(), 1);
        } else {
            unsetenv("QUORIX_HOST");
        }
        PowerCutInstall(Plan);
        std::vector<std::string> Words = {"quorix", std::string{'/', B.Mode}};
        if (!B.Command.empty()) {
            Words.resize(1);
            Words.insert(Words.end(), B.Command.begin(), B.Command.end());
        }
        std::vector<char*> Argv;
        for (std::string& Word : Words) {
            Argv.push_back(Word.data());
        }
        Argv.push_back(nullptr);
        return QuorixMain(static_cast<int>(Words.size()), Argv.data());
    });
    CutRun R;
    R.Exit = O.ExitCode;
    R.Fired = PathExists(Plan.FiredFile);
    if (PathExists(Plan.CountFile)) {
        R.Ops = std::stoull(ReadFileBytes(Plan.CountFile));
    }
    if (PathExists(Plan.AckFile)) {
        std::string Acks = ReadFileBytes(Plan.AckFile);
        for (std::size_t At2 = 0; At2 < Acks.size();) {
            std::size_t End = Acks.find('\n', At2);
            R.Acks.push_back(std::stoull(Acks.substr(At2, End - At2)));
            At2 = End + 1;
        }
    }
    return R;
}

// The files a group of changes decides: every byte of them is its own or an
// earlier group's.
Files Decided(const FixtureBbs& Bbs, const Files& All) {
    const std::string Data = Bbs.DataDir.substr(Bbs.Root.size());
    const std::string Keep = Bbs.KeepDir.substr(Bbs.Root.size());
    const std::string Host = Bbs.HostDataDir.substr(Bbs.Root.size());
    Files Part;
    for (const auto& [P, Bytes] : All) {
        // An empty blacklist, made when the first applicant is checked,
        // stands for none.
        if (P == Data + "BLAKLIST.TXT" && Bytes.empty()) {
            continue;
        }
        if (P == Data + NuvFileName || P == Data + "BLAKLIST.TXT" || P == Host + "USERS.DAT" ||
            P == Host + "USERS.IDX" || P.starts_with(Keep)) {
            Part[P] = Bytes;
        }
        // A Synchronet board's users, the time of a change aside.
        if (!Bbs.SynchronetFrom.empty() &&
            (P.ends_with("user/user.tab") || P.ends_with("user/name.dat") ||
             P.ends_with("ctrl/node.dab"))) {
            Part[P] = WithoutTimes(Bytes);
        }
    }
    return Part;
}

// "" when the board after recovery holds what was acknowledged: the decided
// files as after one of the groups from the last acknowledged on (Acked, the
// board before the first and the states after each), the log's lines of that
// group, and every answer file it had.
std::string CheckAcknowledged(const FixtureBbs& Bbs, const Files& Now,
                              const std::vector<Files>& Acked, std::size_t Last) {
    const std::string Data = Bbs.DataDir.substr(Bbs.Root.size());
    const Files Mine = Decided(Bbs, Now);
    for (std::size_t J = Last; J < Acked.size(); ++J) {
        if (Decided(Bbs, Acked[J]) != Mine) {
            continue;
        }
        for (const auto& [P, Bytes] : Acked[J]) {
            if (P.starts_with(Data) && P.ends_with(".USR")) {
                auto Have = Now.find(P);
                if (Have == Now.end() || Have->second != Bytes) {
                    return P + " is not as acknowledged";
                }
            }
        }
        auto Log = Acked[Last].find(Data + "QUORIX.LOG");
        auto LogNow = Now.find(Data + "QUORIX.LOG");
        if (Log != Acked[Last].end() &&
            (LogNow == Now.end() || !LogNow->second.starts_with(Log->second))) {
            return "QUORIX.LOG lost acknowledged lines";
        }
        return "";
    }
    std::string Differs;
    const Files Then = Decided(Bbs, Acked[std::min(Last + 1, Acked.size() - 1)]);
    for (const Files* F : {&Mine, &Then}) {
        for (const auto& [P, Bytes] : *F) {
            auto A = Mine.find(P);
            auto T = Then.find(P);
            if ((A == Mine.end()) != (T == Then.end()) ||
                (A != Mine.end() && A->second != T->second)) {
                Differs += " " + P;
                if (A != Mine.end() && T != Then.end() && A->second.size() == T->second.size()) {
                    for (std::size_t I = 0; I < A->second.size(); ++I) {
                        if (A->second[I] != T->second[I]) {
                            Differs += "@" + std::to_string(I) + ":" +
                                       std::to_string(static_cast<unsigned char>(A->second[I])) +
                                       "/" +
                                       std::to_string(static_cast<unsigned char>(T->second[I]));
                            break;
                        }
                    }
                }
            }
        }
    }
    return "the decided files are not as after any acknowledged group (" + std::to_string(Last) +
           " acknowledged; differing from it:" + Differs + ")";
}

struct CutFigures {
    std::uint64_t Points = 0;
    int Cuts = 0, Acknowledged = 0, Journals = 0, Consistent = 0;
};

// The board as the door makes it, on the host that keeps its users: the
// journal's directories are the host's too.
::Board BoardOnItsHost(const FixtureBbs& Bbs) {
    const ::Board Files = FixtureBoard(Bbs);
    if (Bbs.SynchronetFrom.empty()) {
        return Files;
    }
    HostSetting Host;
    EXPECT_EQ(HostSettingFrom(FixtureHostSetting(Bbs).c_str(), nullptr, Host), "");
    return BoardOf(Files, Host);
}

CutFigures DriveCuts(const Board& B) {
    CutFigures Fig;
    TempDir Scratch;
    const std::string S = Scratch.Path();
    TempDir Dir;
    std::vector<Files> Acked;
    std::vector<std::uint64_t> AckAt;
    {
        FixtureBbs Bbs = FreshBoard(B, Dir.Path());
        Acked.push_back(Snapshot(Bbs.Root));
        CutRun R = RunCut(Bbs, B, 0, S, true);
        EXPECT_TRUE(R.Exit == 0 || R.Exit == 1) << B.Name << ": " << R.Exit;
        Fig.Points = R.Ops;
        AckAt = R.Acks;
        for (std::size_t K = 1; K <= AckAt.size(); ++K) {
            Acked.push_back(Snapshot(S + "acked/" + std::to_string(K) + "/"));
        }
        Acked.push_back(Snapshot(Bbs.Root));
    }
    int Reported = 0;
    // One more point than the operations: the cut after the door's end.
    for (std::uint64_t N = 1; N <= Fig.Points + 1; ++N) {
        FixtureBbs Bbs = FreshBoard(B, Dir.Path());
        CutRun R = RunCut(Bbs, B, N, S, false);
        if (!R.Fired) {
            continue;
        }
        ++Fig.Cuts;
        const std::string Where =
            std::string(B.Name) + ", power cut before operation " + std::to_string(N) + ": ";
        Fig.Journals += PathExists(Bbs.DataDir + "QUORIX.JNL");
        // The next run's recovery, alone.
        std::string Reports;
        JournalRecover(BoardOnItsHost(Bbs).Journal, [&Reports](std::string_view Message) {
            Reports += std::string(Message) + "; ";
        });
        const std::size_t Last = static_cast<std::size_t>(
            std::count_if(AckAt.begin(), AckAt.end(), [N](std::uint64_t K) { return K < N; }));
        std::string Why = CheckAcknowledged(Bbs, Snapshot(Bbs.Root), Acked, Last);
        if (!Why.empty()) {
            Why += " [recovery: " + Reports + "]";
        }
        Fig.Acknowledged += Why.empty();
        if (Why.empty()) {
            SignUp New = HostSignsUp(Bbs);
            if (!B.OtherCaller.empty()) {
                WriteFileBytes(Bbs.DropDir + "CHAIN.TXT", FixtureCrLf(B.OtherCaller));
            }
            DoorRun Again = RunDoor(Bbs, B.OtherMode, B.OtherKeys, {}, S);
            DoorRun Pass = RunDoor(Bbs, 'M', "", {}, S);
            Why = Again.Exit != 0 && Again.Exit != 1
                      ? "the other caller's run ended " + std::to_string(Again.Exit)
                  : Pass.Exit != 0 ? "the pass after ended " + std::to_string(Pass.Exit)
                                   : CheckDecisions(Bbs, New);
        }
        if (Why.empty()) {
            ++Fig.Consistent;
        } else if (++Reported <= 5) {
            ADD_FAILURE() << Where << Why;
        }
    }
    std::printf("%-28s %4llu points %4d cuts %4d journals finished %4d acknowledged kept "
                "%4d consistent after another caller and a pass\n",
                B.Name, static_cast<unsigned long long>(Fig.Points), Fig.Cuts, Fig.Journals,
                Fig.Acknowledged, Fig.Consistent);
    return Fig;
}

// SQLite syncs an ENiGMA½ database itself, outside the door's table: the
// boards on Renegade files.
std::vector<std::size_t> RenegadeBoards() {
    std::vector<std::size_t> Of;
    for (std::size_t I = 0; I < std::size(Boards); ++I) {
        FixtureBbs Probe = FixtureDefault("/nonexistent/");
        Boards[I].Setup(Probe);
        if (!Probe.EnigmaUsers) {
            Of.push_back(I);
        }
    }
    return Of;
}

class PowerCutDriver : public ::testing::TestWithParam<std::size_t> {};

TEST_P(PowerCutDriver, KeepsWhatWasAcknowledged) {
    const Board& B = Boards[GetParam()];
    CutFigures Fig = DriveCuts(B);
    EXPECT_GT(Fig.Points, 0u) << B.Name;
    EXPECT_EQ(Fig.Consistent, Fig.Cuts) << B.Name;
}

INSTANTIATE_TEST_SUITE_P(Modes, PowerCutDriver, ::testing::ValuesIn(RenegadeBoards()),
                         [](const ::testing::TestParamInfo<std::size_t>& Info) {
                             return std::string(Boards[Info.param].Id);
                         });

} // namespace
