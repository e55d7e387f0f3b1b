#pragma once
// An ENiGMA½ board's users, in its SQLite database user.sqlite3: the table
// `user` (id, user_name), the user's properties in `user_property` (among
// them account_status: 0 disabled, 1 inactive - waiting for activation -, 2
// active, 3 locked) and his groups in `user_group_member`. Names are found
// as ENiGMA½ finds them, with LIKE, so letter case does not count: the names
// are read once for a connection (again after another writer's change), not
// scanned for each look-up. Every
// change is one transaction with a busy timeout, so the door and a running
// ENiGMA½ never corrupt or block each other; each change is idempotent, so
// making one again after a stop changes nothing more. Debian's SQLite
// library is loaded by the first open (store/sqlite_library.h).
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

struct sqlite3;

enum class EnigmaStatus : int { Disabled = 0, Inactive = 1, Active = 2, Locked = 3 };

struct EnigmaUser {
    bool Found = false;
    std::int64_t Id = 0;
    std::string Name; // as ENiGMA½ spells it
    int Status = -1;  // account_status, -1 when the user has none
};

// An open database; closed when it goes.
struct EnigmaDbClose {
    void operator()(sqlite3* Db) const;
};
using EnigmaDb = std::unique_ptr<sqlite3, EnigmaDbClose>;

// The last failure on Db was SQLite's busy answer: another writer held the
// database past the timeout.
bool EnigmaBusy(sqlite3* Db);

// How long a change waits for a writer that holds the database: as long as
// a node waits for the node lock.
inline constexpr int EnigmaBusyMs = 30000;
// After this long a wait is told, once, to whoever the door set to hear it
// (the caller, whose line would go quiet).
inline constexpr int EnigmaBusyNoticeMs = 1000;
using EnigmaBusyNotice = std::function<void()>;
// What the caller is told.
inline constexpr std::string_view EnigmaBusyText =
    "\r\nOne moment: the board's user database is busy, the door waits for it.\r\n";
// Set for a call, cleared (an empty function) at its end.
void EnigmaSetBusyNotice(EnigmaBusyNotice Notice);

// Opens Path for reading and writing (it must exist) with the busy timeout,
// and checks that it has ENiGMA½'s three user tables. "" and the database,
// or what is wrong and no database.
std::string EnigmaOpen(const std::string& Path, EnigmaDb& Db);

// The user named Name, letter case aside; the first by id when several match.
std::string EnigmaFind(sqlite3* Db, std::string_view Name, EnigmaUser& User);

// The user with that id, and whether he is in every group of Groups.
std::string EnigmaFindId(sqlite3* Db, std::int64_t Id, const std::vector<std::string>& Groups,
                         EnigmaUser& User, bool& InGroups);

// Sets the user's account_status and adds him to every group of Groups, in
// one transaction. When it fails and Code is given, *Code is SQLite's result
// code (SQLITE_BUSY: another writer held the database past the timeout).
std::string EnigmaSetStatus(sqlite3* Db, std::int64_t Id, EnigmaStatus Status,
                            const std::vector<std::string>& Groups, int* Code = nullptr);
// The YES threshold: account_status 2 and membership of every group in
// Groups. The NO threshold: account_status 0; no row is deleted.
std::string EnigmaActivate(sqlite3* Db, std::int64_t Id, const std::vector<std::string>& Groups);
std::string EnigmaDisable(sqlite3* Db, std::int64_t Id);

// QUORIX_ENIGMA_GROUPS: a comma list, blanks around names dropped, empty
// names skipped; unset or empty: "users".
std::vector<std::string> EnigmaGroupsFrom(const char* Setting);
