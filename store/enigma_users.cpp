#include "store/enigma_users.h"

#include <algorithm>
#include <vector>

#include "platform/os/ascii_case.h"
#include "platform/os/clock.h"
#include "platform/os/delay.h"
#include "store/sqlite_library.h"

namespace {

// The library, loaded by the open that made every database handed in.
const SqliteApi& Sql() {
    // The pointer is not tested, so a load must have succeeded before anything here calls Sql().
    return *SqliteLoad();
}

// A prepared statement, finalized when it goes.
struct StatementFinalize {
    void operator()(sqlite3_stmt* S) const { Sql().Finalize(S); }
};
using Statement = std::unique_ptr<sqlite3_stmt, StatementFinalize>;

// ErrMsg describes the latest failure on Db, so build this text before making another call on it.
std::string Error(sqlite3* Db, std::string_view What) {
    return std::string(What) + ": " + Sql().ErrMsg(Db);
}

std::string Prepare(sqlite3* Db, const char* Text, Statement& S) {
    sqlite3_stmt* Raw = nullptr;
    if (Sql().PrepareV2(Db, Text, -1, &Raw, nullptr) != SQLITE_OK) {
        return Error(Db, "prepare");
    }
    S.reset(Raw);
    return "";
}

std::string Exec(sqlite3* Db, const char* Text, int* Code = nullptr) {
    char* Message = nullptr;
    const int Result = Sql().Exec(Db, Text, nullptr, nullptr, &Message);
    if (Result != SQLITE_OK) {
        std::string Why = std::string(Text) + ": " + (Message != nullptr ? Message : "?");
        // SQLite allocated the message, so its own Free must release it, and only after the text
        // has been copied into Why.
        Sql().Free(Message);
        if (Code != nullptr) {
            *Code = Result;
        }
        return Why;
    }
    return "";
}

// account_status as the door reads it: one digit, else -1 (none, or
// another value).
int StatusIn(sqlite3_stmt* S, int Column) {
    if (Sql().ColumnType(S, Column) == SQLITE_NULL) {
        return -1;
    }
    const unsigned char* Status = Sql().ColumnText(S, Column);
    const std::string Value = Status != nullptr ? reinterpret_cast<const char*>(Status) : "";
    return Value.size() == 1 && Value[0] >= '0' && Value[0] <= '9' ? Value[0] - '0' : -1;
}

// FNV-1a over the name with its ASCII letters folded.
std::uint32_t FoldedHash(std::string_view Name) {
    std::uint32_t Hash = 2166136261u;
    for (char Ch : Name) {
        Hash = (Hash ^ static_cast<std::uint8_t>(AsciiUpper(Ch))) * 16777619u;
    }
    return Hash;
}

// The board's users as a LIKE on an escaped name finds them: ASCII letters
// folded, each name with the first user by id that bears it and his name as
// ENiGMA½ spells it. Read in one pass over the table at a connection's first
// look-up, and again once another connection has committed (PRAGMA
// data_version), so that a pass over many applicants reads the table once
// instead of scanning it for each. The names lie in one buffer and the table
// is open addressing: no allocation for each user.
struct UserNames {
    sqlite3* Db = nullptr;
    std::int64_t Version = -1;
    struct Entry {
        std::uint32_t NameFrom = 0, NameTo = 0; // in NameBytes
        std::uint32_t Hash = 0;
        std::int64_t Id = 0;
    };
    std::string NameBytes;
    std::vector<Entry> Entries;
    std::vector<std::uint32_t> Slots; // entry numbers + 1, 0 free; a power of two
    // Kept prepared for the connection; finalized when it closes (or another
    // takes its place), never at the program's end.
    sqlite3_stmt* VersionQuery = nullptr;
    sqlite3_stmt* UserQuery = nullptr; // id, user_name, account_status of one id
};
// Made at the first look-up and never freed: a door that never opens a
// database pays nothing for it at start-up or at its end.
UserNames& Names() {
    static UserNames* const Made = new UserNames;
    return *Made;
}

// The connection is no longer read; the table's memory stays for the next.
void ForgetNames() {
    UserNames& N = Names();
    if (N.VersionQuery != nullptr) {
        Sql().Finalize(N.VersionQuery);
    }
    if (N.UserQuery != nullptr) {
        Sql().Finalize(N.UserQuery);
    }
    N.VersionQuery = N.UserQuery = nullptr;
    N.Db = nullptr;
    N.Version = -1;
}

std::string_view NameOf(const UserNames& N, const UserNames::Entry& E) {
    return std::string_view(N.NameBytes).substr(E.NameFrom, E.NameTo - E.NameFrom);
}

// The slot of Name (whose folded hash is Hash), or the free slot where it
// would go.
std::size_t SlotOf(const UserNames& N, std::string_view Name, std::uint32_t Hash) {
    const std::size_t Mask = N.Slots.size() - 1;
    std::size_t At = Hash & Mask;
    for (std::uint32_t Slot; (Slot = N.Slots[At]) != 0; At = (At + 1) & Mask) {
        const UserNames::Entry& E = N.Entries[Slot - 1];
        if (E.Hash == Hash && AsciiSameIgnoringCase(NameOf(N, E), Name)) {
            break;
        }
    }
    return At;
}

void AddName(UserNames& N, std::string_view Name, std::int64_t Id) {
    if (N.Entries.size() * 2 >= N.Slots.size()) {
        N.Slots.assign(N.Slots.empty() ? 1024 : N.Slots.size() * 2, 0);
        for (std::size_t E = 0; E < N.Entries.size(); ++E) {
            const UserNames::Entry& Old = N.Entries[E];
            N.Slots[SlotOf(N, NameOf(N, Old), Old.Hash)] = static_cast<std::uint32_t>(E + 1);
        }
    }
    const std::uint32_t Hash = FoldedHash(Name);
    std::uint32_t& Slot = N.Slots[SlotOf(N, Name, Hash)];
    // A name found before keeps its first user by id.
    if (Slot != 0) {
        return;
    }
    UserNames::Entry E;
    E.NameFrom = static_cast<std::uint32_t>(N.NameBytes.size());
    N.NameBytes += Name;
    E.NameTo = static_cast<std::uint32_t>(N.NameBytes.size());
    E.Hash = Hash;
    E.Id = Id;
    N.Entries.push_back(E);
    Slot = static_cast<std::uint32_t>(N.Entries.size());
}

// The connection's statements, made at its first look-up.
std::string UseConnection(sqlite3* Db) {
    UserNames& N = Names();
    if (N.Db == Db) {
        return "";
    }
    ForgetNames();
    Statement Version, User;
    std::string Why = Prepare(Db, "PRAGMA data_version", Version);
    if (Why.empty()) {
        // The data version comes with the row, read in the same snapshot: a
        // look-up that finds its name costs one statement.
        Why = Prepare(Db,
                      "SELECT u.id, u.user_name, p.prop_value, "
                      "(SELECT data_version FROM pragma_data_version) FROM user u "
                      "LEFT JOIN user_property p ON p.user_id = u.id AND "
                      "p.prop_name = 'account_status' WHERE u.id = ?",
                      User);
    }
    if (!Why.empty()) {
        return Why;
    }
    N.VersionQuery = Version.release();
    N.UserQuery = User.release();
    N.Db = Db;
    return "";
}

// The names read again when another connection has committed since they
// were read (or they never were); Changed says whether they were.
std::string RefreshNames(sqlite3* Db, bool& Changed) {
    UserNames& N = Names();
    Changed = false;
    sqlite3_stmt* V = N.VersionQuery;
    const int Step = Sql().Step(V);
    const std::int64_t Version = Step == SQLITE_ROW ? Sql().ColumnInt64(V, 0) : -1;
    Sql().Reset(V);
    if (Step != SQLITE_ROW) {
        return Error(Db, "read the data version");
    }
    if (Version == N.Version) {
        return "";
    }
    Changed = true;
    N.Version = -1;
    N.NameBytes.clear();
    N.Entries.clear();
    std::fill(N.Slots.begin(), N.Slots.end(), 0);
    Statement All;
    std::string Why = Prepare(Db, "SELECT id, user_name FROM user ORDER BY id", All);
    if (!Why.empty()) {
        return Why;
    }
    int Row;
    while ((Row = Sql().Step(All.get())) == SQLITE_ROW) {
        const unsigned char* Text = Sql().ColumnText(All.get(), 1);
        if (Text != nullptr) {
            AddName(N, reinterpret_cast<const char*>(Text), Sql().ColumnInt64(All.get(), 0));
        }
    }
    if (Row != SQLITE_DONE) {
        return Error(Db, "read the user names");
    }
    N.Version = Version;
    return "";
}

// One transaction: BEGIN IMMEDIATE takes the write lock at once (waiting up
// to the busy timeout), so nothing read inside it goes stale.
class Transaction {
  public:
    // A constructor cannot return the failure, so it is kept in Why; the caller must look at
    // Failed() before changing anything.
    Transaction(sqlite3* Db, int& Code) : Db(Db) { Why = Exec(Db, "BEGIN IMMEDIATE", &Code); }
    ~Transaction() {
        if (Open()) {
            Exec(Db, "ROLLBACK");
        }
    }
    Transaction(const Transaction&) = delete;
    Transaction& operator=(const Transaction&) = delete;
    const std::string& Failed() const { return Why; }
    std::string Commit(int& Code) {
        std::string Result = Exec(Db, "COMMIT", &Code);
        // A COMMIT that fails, for example because the database is busy, can leave the transaction
        // open. Done then stays false and the destructor rolls it back.
        Done = Result.empty();
        return Result;
    }

  private:
    bool Open() const { return Why.empty() && !Done; }
    sqlite3* Db;
    std::string Why;
    bool Done = false;
};

std::string SetStatus(sqlite3* Db, std::int64_t Id, EnigmaStatus Status) {
    Statement S;
    // A user without an account_status row gets one, and an existing row is overwritten. The
    // conflict clause needs the table's uniqueness over user_id and prop_name.
    std::string Why = Prepare(Db,
                              "INSERT INTO user_property (user_id, prop_name, prop_value) "
                              "VALUES (?, 'account_status', ?) "
                              "ON CONFLICT (user_id, prop_name) DO UPDATE SET prop_value = "
                              "excluded.prop_value",
                              S);
    if (!Why.empty()) {
        return Why;
    }
    const std::string Value = std::to_string(static_cast<int>(Status));
    Sql().BindInt64(S.get(), 1, Id);
    Sql().BindText(S.get(), 2, Value.c_str(), -1, SQLITE_TRANSIENT);
    // An INSERT yields no rows, so SQLITE_DONE is its success; a busy answer or a broken
    // constraint lands in the error text.
    return Sql().Step(S.get()) == SQLITE_DONE ? "" : Error(Db, "set account_status");
}

std::string AddToGroup(sqlite3* Db, std::int64_t Id, const std::string& Group) {
    Statement S;
    // A membership that already exists is skipped by OR IGNORE, and the step still ends in
    // SQLITE_DONE.
    std::string Why = Prepare(
        Db, "INSERT OR IGNORE INTO user_group_member (group_name, user_id) VALUES (?, ?)", S);
    if (!Why.empty()) {
        return Why;
    }
    Sql().BindText(S.get(), 1, Group.c_str(), -1, SQLITE_TRANSIENT);
    Sql().BindInt64(S.get(), 2, Id);
    return Sql().Step(S.get()) == SQLITE_DONE ? "" : Error(Db, "add to group " + Group);
}

// The status and groups in one transaction; Code is SQLite's result code
// of a failure, taken before the transaction is rolled back.
std::string ChangeUser(sqlite3* Db, std::int64_t Id, EnigmaStatus Status,
                       const std::vector<std::string>& Groups, int& Code) {
    Transaction T(Db, Code);
    if (!T.Failed().empty()) {
        return T.Failed();
    }
    std::string Why = SetStatus(Db, Id, Status);
    // The first group that fails ends the loop, and leaving the function then undoes the status
    // and the groups already added.
    for (std::size_t G = 0; Why.empty() && G < Groups.size(); ++G) {
        Why = AddToGroup(Db, Id, Groups[G]);
    }
    if (!Why.empty()) {
        Code = Sql().ErrCode(Db);
        return Why;
    }
    return T.Commit(Code);
}

// The row of a user query (id, user_name, account_status), or none.
std::string ReadUser(sqlite3* Db, sqlite3_stmt* S, const std::string& What, EnigmaUser& User) {
    const int Step = Sql().Step(S);
    if (Step == SQLITE_DONE) {
        return "";
    }
    if (Step != SQLITE_ROW) {
        return Error(Db, What);
    }
    User.Found = true;
    User.Id = Sql().ColumnInt64(S, 0);
    const unsigned char* Text = Sql().ColumnText(S, 1);
    User.Name = Text != nullptr ? reinterpret_cast<const char*>(Text) : "";
    User.Status = StatusIn(S, 2);
    return "";
}

} // namespace

void EnigmaDbClose::operator()(sqlite3* Db) const {
    if (Names().Db == Db) {
        ForgetNames();
    }
    Sql().CloseV2(Db);
}

bool EnigmaBusy(sqlite3* Db) {
    return Db != nullptr && Sql().ErrCode(Db) == SQLITE_BUSY;
}

namespace {

EnigmaBusyNotice& BusyNotice = *new EnigmaBusyNotice;
std::int64_t BusySince = 0;
bool BusyTold = false;

// SQLite's busy handler: another writer holds the database. Retries every
// few milliseconds up to EnigmaBusyMs, the wait told once past a second; 0
// gives SQLITE_BUSY back.
int WaitWhileBusy(void*, int Tries) {
    const std::int64_t Now = ClockSteadyMs();
    if (Tries == 0) {
        BusySince = Now;
        BusyTold = false;
    }
    const std::int64_t Waited = Now - BusySince;
    // The tries bound the wait too, on a clock that stands still.
    if (Waited >= EnigmaBusyMs || Tries >= 10 + EnigmaBusyMs / 20) {
        return 0;
    }
    if (Waited > EnigmaBusyNoticeMs && !BusyTold) {
        BusyTold = true;
        if (BusyNotice) {
            BusyNotice();
        }
    }
    DelayMs(Tries < 10 ? 2 : 20);
    return 1;
}

} // namespace

void EnigmaSetBusyNotice(EnigmaBusyNotice Notice) {
    BusyNotice = std::move(Notice);
}

std::string EnigmaOpen(const std::string& Path, EnigmaDb& Db) {
    Db.reset();
    std::string Missing;
    if (SqliteLoad(&Missing) == nullptr) {
        return Path + ": " + Missing;
    }
    sqlite3* Raw = nullptr;
    int Code =
        Sql().OpenV2(Path.c_str(), &Raw, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOFOLLOW, nullptr);
    EnigmaDb Opened(Raw);
    if (Code != SQLITE_OK) {
        return Path + ": " + (Raw != nullptr ? Sql().ErrMsg(Raw) : "cannot be opened");
    }
    Sql().BusyHandler(Raw, WaitWhileBusy, nullptr);
    for (const char* Table : {"user", "user_property", "user_group_member"}) {
        Statement S;
        std::string Why =
            Prepare(Raw, "SELECT 1 FROM sqlite_master WHERE type = 'table' AND name = ?", S);
        if (!Why.empty()) {
            return Path + ": " + Why;
        }
        Sql().BindText(S.get(), 1, Table, -1, SQLITE_STATIC);
        const int Step = Sql().Step(S.get());
        if (Step == SQLITE_DONE) {
            return Path + " has no table " + Table + ": not an ENiGMA\xab user database";
        }
        if (Step != SQLITE_ROW) {
            return Path + ": " + Error(Raw, "read the tables");
        }
    }
    Db = std::move(Opened);
    return "";
}

std::string EnigmaFind(sqlite3* Db, std::string_view Name, EnigmaUser& User) {
    User = {};
    std::string Why = UseConnection(Db);
    if (!Why.empty()) {
        return Why;
    }
    const UserNames& N = Names();
    bool Changed = N.Version < 0;
    if (Changed && !(Why = RefreshNames(Db, Changed)).empty()) {
        return Why;
    }
    // Once more at most: after the names are read again.
    for (bool Fresh = Changed;; Fresh = true) {
        const std::uint32_t Slot = N.Slots.empty() ? 0 : N.Slots[SlotOf(N, Name, FoldedHash(Name))];
        if (Slot != 0) {
            // His row as it is now, the status with it, and whether the names
            // read still stand.
            sqlite3_stmt* S = N.UserQuery;
            Sql().BindInt64(S, 1, N.Entries[Slot - 1].Id);
            Why = ReadUser(Db, S, "find " + std::string(Name), User);
            const bool Stands = User.Found && Sql().ColumnInt64(S, 3) == N.Version;
            Sql().Reset(S);
            if (!Why.empty() || Stands || Fresh) {
                return Why;
            }
            User = {};
        } else if (Fresh) {
            return "";
        }
        if (!(Why = RefreshNames(Db, Changed)).empty()) {
            return Why;
        }
        if (!Changed && Slot == 0) {
            return "";
        }
    }
}

std::string EnigmaFindId(sqlite3* Db, std::int64_t Id, const std::vector<std::string>& Groups,
                         EnigmaUser& User, bool& InGroups) {
    User = {};
    InGroups = false;
    Statement S;
    std::string Why = Prepare(Db,
                              "SELECT u.id, u.user_name, p.prop_value FROM user u "
                              "LEFT JOIN user_property p ON p.user_id = u.id AND "
                              "p.prop_name = 'account_status' WHERE u.id = ?",
                              S);
    if (!Why.empty()) {
        return Why;
    }
    Sql().BindInt64(S.get(), 1, Id);
    Why = ReadUser(Db, S.get(), "find user " + std::to_string(Id), User);
    if (!Why.empty() || !User.Found) {
        return Why;
    }
    // Starts true and falls at the first group he is not in, so an empty list gives true. A user
    // in "users" but not in "new" gives false for the two together. The loop still reads the
    // remaining groups, so an error there is reported.
    InGroups = true;
    for (const std::string& Group : Groups) {
        Statement G;
        Why =
            Prepare(Db, "SELECT 1 FROM user_group_member WHERE group_name = ? AND user_id = ?", G);
        if (!Why.empty()) {
            return Why;
        }
        Sql().BindText(G.get(), 1, Group.c_str(), -1, SQLITE_TRANSIENT);
        Sql().BindInt64(G.get(), 2, Id);
        const int Step = Sql().Step(G.get());
        if (Step != SQLITE_ROW && Step != SQLITE_DONE) {
            return Error(Db, "read the groups of user " + std::to_string(Id));
        }
        InGroups = InGroups && Step == SQLITE_ROW;
    }
    return "";
}

std::string EnigmaSetStatus(sqlite3* Db, std::int64_t Id, EnigmaStatus Status,
                            const std::vector<std::string>& Groups, int* Code) {
    int Failed = SQLITE_OK;
    std::string Why = ChangeUser(Db, Id, Status, Groups, Failed);
    // *Code is written only on failure; after a success it keeps whatever the caller had in it.
    if (!Why.empty() && Code != nullptr) {
        *Code = Failed;
    }
    return Why;
}

std::string EnigmaActivate(sqlite3* Db, std::int64_t Id, const std::vector<std::string>& Groups) {
    return EnigmaSetStatus(Db, Id, EnigmaStatus::Active, Groups);
}

std::string EnigmaDisable(sqlite3* Db, std::int64_t Id) {
    return EnigmaSetStatus(Db, Id, EnigmaStatus::Disabled, {});
}

std::vector<std::string> EnigmaGroupsFrom(const char* Setting) {
    std::vector<std::string> Groups;
    std::string_view Rest = Setting != nullptr ? Setting : "";
    while (!Rest.empty()) {
        std::size_t Comma = Rest.find(',');
        // Without a comma the substr takes all that is left and Rest becomes empty, ending the
        // loop. For "a, b" the items are "a" and " b", the second trimmed to "b".
        std::string_view Item = Rest.substr(0, Comma);
        Rest = Comma == std::string_view::npos ? "" : Rest.substr(Comma + 1);
        while (!Item.empty() && (Item.front() == ' ' || Item.front() == '\t')) {
            Item.remove_prefix(1);
        }
        while (!Item.empty() && (Item.back() == ' ' || Item.back() == '\t')) {
            Item.remove_suffix(1);
        }
        if (!Item.empty()) {
            Groups.emplace_back(Item);
        }
    }
    if (Groups.empty()) {
        Groups.emplace_back("users");
    }
    return Groups;
}
