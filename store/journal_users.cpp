/*
 * Makes an ENiGMA½ user change in its database, reads back how the user stands, and checks that
 * the database file is still the one planned on. Making and reading each open the database afresh
 * from the entry's path, and an error in either ends in Stop. The check opens no database and
 * returns its reason as text, so that recovery can refuse the journal before any change.
 */
#include "store/journal_users.h"

#include <sqlite3.h>
#include <unistd.h>

#include "platform/os/files.h"
#include "platform/os/run_error.h"
#include "store/enigma_users.h"
#include "store/journal_files.h"

namespace {

[[noreturn]] void Stop(int Code, const JournalEntry& E, const std::string& Why) {
    RunError(Code, "ENiGMA\xab user " + std::to_string(E.Offset) + " in " + FileReportPath(E.Path) +
                       ": " + Why);
}

EnigmaDb Open(const JournalEntry& E) {
    EnigmaDb Db;
    const std::string Why = EnigmaOpen(E.Path, Db);
    if (!Why.empty()) {
        Stop(DosReadFault, E, Why);
    }
    return Db;
}

bool Writable(const std::string& Path) {
    return ::access(Path.c_str(), W_OK) == 0;
}

} // namespace

void JournalMakeUserChange(const JournalEntry& E) {
    EnigmaDb Db = Open(E);
    const int Status = JournalUserStatus(E.Kind);
    const auto Id = static_cast<std::int64_t>(E.Offset);
    // Stays SQLITE_OK unless the call sets it, so a failure without a code of SQLite's counts as a
    // write fault.
    int Code = SQLITE_OK;
    // A negative status marks a change that only adds groups, and account_status is not touched.
    const std::string Why = Status < 0
                                ? EnigmaJoinGroups(Db.get(), Id, JournalUserGroups(E), &Code)
                                : EnigmaSetStatus(Db.get(), Id, static_cast<EnigmaStatus>(Status),
                                                  JournalUserGroups(E), &Code);
    if (!Why.empty()) {
        Stop(Code == SQLITE_BUSY ? DosLockViolation : DosWriteFault, E, Why);
    }
}

JournalState JournalUserStateNow(const JournalEntry& E) {
    EnigmaDb Db = Open(E);
    EnigmaUser User;
    bool InGroups = false;
    const std::string Why = EnigmaFindId(Db.get(), static_cast<std::int64_t>(E.Offset),
                                         JournalUserGroups(E), User, InGroups);
    if (!Why.empty()) {
        Stop(DosReadFault, E, Why);
    }
    return JournalUserState(E, User.Found, User.Status, InGroups);
}

std::string JournalUserUnusable(const JournalEntry& E) {
    const std::string Shown = FileReportPath(E.Path);
    JournalIdentity Now = JournalIdentityAt(E.Path);
    if (!Now.Found || Now.Device != E.Device || Now.Inode != E.Inode) {
        return "it was written for another file than " + Shown + " is now";
    }
    // Keeps the slash: "/bbs/db/user.sqlite3" gives "/bbs/db/".
    const std::string Dir = E.Path.substr(0, E.Path.rfind('/') + 1);
    if (!Writable(E.Path) || !Writable(Dir)) {
        return "the door cannot write " + Shown;
    }
    return "";
}
