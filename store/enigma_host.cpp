#include "store/enigma_host.h"

#include <algorithm>
#include <sys/stat.h>

#include "platform/os/files.h"
#include "platform/os/run_error.h"

namespace {

// The database is a Linux path, taken as written; SQLite reads it by
// itself, past the door's file operations.
bool DatabaseThere(const std::string& Path) {
    struct stat Info {};
    return ::stat(Path.c_str(), &Info) == 0 && S_ISREG(Info.st_mode);
}

// The busy test reads the connection's latest error code, so call this before anything else is
// done on Db.
[[noreturn]] void Stop(sqlite3* Db, const std::string& Path, const std::string& Why) {
    RunError(EnigmaBusy(Db) ? DosLockViolation : DosReadFault, FileReportPath(Path) + ": " + Why);
}

// The board's database, with ENiGMA½'s user tables; the door stops when it
// is not there or holds no such tables.
EnigmaDb OpenDatabase(const Board& Board) {
    const std::string& Path = Board.Host.Database;
    if (!DatabaseThere(Path)) {
        RunError(DosFileNotFound, "open " + FileReportPath(Path) +
                                      ", the ENiGMA\xab user database " +
                                      std::string(HostSettingVariable) + " names");
    }
    EnigmaDb Db;
    const std::string Why = EnigmaOpen(Path, Db);
    if (!Why.empty()) {
        RunError(DosReadFault, Why);
    }
    return Db;
}

// The user of Name as the group leaves him: a change planned in this hold
// is seen.
EnigmaUser FindUser(BoardLock& Lock, sqlite3* Db, std::string_view Name) {
    const std::string& Path = Lock.Files().Host.Database;
    EnigmaUser User;
    const std::string Why = EnigmaFind(Db, Name, User);
    if (!Why.empty()) {
        Stop(Db, Path, Why);
    }
    if (User.Found) {
        const int Planned = Lock.Changes().PlannedUserStatus(Path, User.Id);
        if (Planned >= 0) {
            User.Status = Planned;
        }
        // The groups he is not planned to join must be his already.
        const std::vector<std::string> Joining = Lock.Changes().PlannedUserGroups(Path, User.Id);
        std::vector<std::string> Held;
        for (const std::string& Group : Lock.Files().Host.Groups) {
            if (std::find(Joining.begin(), Joining.end(), Group) == Joining.end()) {
                Held.push_back(Group);
            }
        }
        const std::string Groups = EnigmaInGroups(Db, User.Id, Held, User.InGroups);
        if (!Groups.empty()) {
            Stop(Db, Path, Groups);
        }
    }
    return User;
}

HostPromptTexts EnigmaStartUp(const Board& Board) {
    // The connection is dropped at once; opening it here makes an unusable database stop the door
    // at startup.
    OpenDatabase(Board);
    return {std::string(EnigmaPausePrompt), std::string(EnigmaContinuePrompt)};
}

void EnigmaReadStandings(BoardLock& Lock, std::int16_t, const std::vector<std::string>& Names,
                         HostStandingTable& Table) {
    EnigmaDb Db = OpenDatabase(Lock.Files());
    for (const std::string& Name : Names) {
        // A repeated name is looked up once. With an empty table, the names A, B, A give two
        // standings, A at index 0 and B at 1; the index is taken before the push, so it is the new
        // entry's position.
        if (Table.Index.count(Name) == 0) {
            Table.Index.emplace(Name, Table.Standings.size());
            Table.Standings.push_back(EnigmaStandingOf(FindUser(Lock, Db.get(), Name)));
        }
    }
}

bool EnigmaValidate(BoardLock& Lock, const NuvRecord& Applicant, char) {
    const HostSetting& Host = Lock.Files().Host;
    EnigmaDb Db = OpenDatabase(Lock.Files());
    const EnigmaUser User = FindUser(Lock, Db.get(), Applicant.Name);
    if (!User.Found) {
        return false;
    }
    // Only an inactive account needs activating; an active one keeps his
    // status, and so does one ENiGMA½ has locked, which it unlocks itself.
    const JournalKind Change = User.Status == static_cast<int>(EnigmaStatus::Inactive)
                                   ? JournalKind::UserActivate
                                   : JournalKind::UserGroupAdd;
    Lock.Changes().ChangeUser(Host.Database, User.Id, Change, User.Status, Host.Groups);
    return true;
}

bool EnigmaRemove(BoardLock& Lock, std::string_view Name, HostDeletion) {
    EnigmaDb Db = OpenDatabase(Lock.Files());
    const EnigmaUser User = FindUser(Lock, Db.get(), Name);
    if (!User.Found) {
        return false;
    }
    Lock.Changes().ChangeUser(Lock.Files().Host.Database, User.Id, JournalKind::UserDisable,
                              User.Status, {});
    return true;
}

// The caller door32.sys names, as ENiGMA½ logged him on: in the groups
// already, a member.
HostApplicant EnigmaApplicant(BoardLock& Lock, std::string_view Name) {
    EnigmaDb Db = OpenDatabase(Lock.Files());
    const EnigmaUser User = FindUser(Lock, Db.get(), Name);
    if (!User.Found) {
        return HostApplicant::Unknown;
    }
    return User.InGroups ? HostApplicant::Member : HostApplicant::Applicant;
}

std::string EnigmaProblem(const Board& Board) {
    const std::string& Path = Board.Host.Database;
    if (!DatabaseThere(Path)) {
        return FileReportPath(Path) + " is not there";
    }
    EnigmaDb Db;
    return EnigmaOpen(Path, Db);
}

// "enigma:DIRECTORY", the directory of user.sqlite3.
std::string EnigmaReadSetting(std::string_view Shown, std::string_view Place, bool HasPlace,
                              const HostEnvironment& Env, HostSetting& Setting) {
    if (!HasPlace) {
        return std::string(Shown) + ": not " + HostSettingChoices();
    }
    std::string Dir(Place);
    if (Dir.empty()) {
        return std::string(Shown) + " names no directory (enigma:DIRECTORY, the directory of " +
               std::string(EnigmaDatabaseName) + ")";
    }
    if (Dir.back() != '/') {
        Dir += '/';
    }
    Setting.Directory = Dir;
    Setting.Database = Dir + std::string(EnigmaDatabaseName);
    Setting.Groups = EnigmaGroupsFrom(Env.EnigmaGroups);
    return "";
}

// The database's directory from the root; a journal changes files there.
void EnigmaSettle(const BoardDirs& Dirs, HostSetting& Setting,
                  std::vector<std::string>& JournalDirs) {
    Setting.Directory = BoardDirFromRoot(Setting.Directory);
    Setting.Database = Setting.Directory + std::string(EnigmaDatabaseName);
    JournalDirs = {Dirs.HostDataDir, Setting.Directory};
}

std::string EnigmaDescribe(const HostSetting& Setting) {
    return "ENiGMA\xab"
           " database " +
           Setting.Database;
}

} // namespace

const HostOps EnigmaHost = {
    .Kind = HostKind::Enigma,
    .Name = "ENiGMA\xab",
    .Word = "enigma",
    .Form = "enigma:DIRECTORY",
    .ReadSetting = EnigmaReadSetting,
    .Settle = EnigmaSettle,
    .Describe = EnigmaDescribe,
    .StartUp = EnigmaStartUp,
    .ReadStandings = EnigmaReadStandings,
    .Validate = EnigmaValidate,
    .Remove = EnigmaRemove,
    .Applicant = EnigmaApplicant,
    .Problem = EnigmaProblem,
    // The database is checked whole in the check's host line.
    .CheckStartUp = nullptr,
    .CheckUsers = nullptr,
    .ProfileLine = nullptr,
};

HostStanding EnigmaStandingOf(const EnigmaUser& User) {
    HostStanding S;
    S.Found = true;
    if (!User.Found) {
        S.Deleted = true;
        return S;
    }
    if (User.InGroups) {
        S.Level = HostLevel::Above;
    }
    // Locked, inactive, active or a status ENiGMA½ does not set: his
    // standing is the groups'.
    S.Deleted = User.Status == static_cast<int>(EnigmaStatus::Disabled);
    return S;
}
