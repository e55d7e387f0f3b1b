#include "store/enigma_users.h"

#include <sqlite3.h>

namespace {

// A prepared statement, finalized when it goes.
struct StatementFinalize {
    void operator()(sqlite3_stmt* S) const { sqlite3_finalize(S); }
};
using Statement = std::unique_ptr<sqlite3_stmt, StatementFinalize>;

std::string Error(sqlite3* Db, std::string_view What) {
    return std::string(What) + ": " + sqlite3_errmsg(Db);
}

std::string Prepare(sqlite3* Db, const char* Sql, Statement& S) {
    sqlite3_stmt* Raw = nullptr;
    if (sqlite3_prepare_v2(Db, Sql, -1, &Raw, nullptr) != SQLITE_OK) {
        return Error(Db, "prepare");
    }
    S.reset(Raw);
    return "";
}

std::string Exec(sqlite3* Db, const char* Sql) {
    char* Message = nullptr;
    if (sqlite3_exec(Db, Sql, nullptr, nullptr, &Message) != SQLITE_OK) {
        std::string Why = std::string(Sql) + ": " + (Message != nullptr ? Message : "?");
        sqlite3_free(Message);
        return Why;
    }
    return "";
}

// The name as a LIKE pattern that matches it alone: % and _ stand for
// themselves.
std::string LikePattern(std::string_view Name) {
    std::string Out;
    for (char Ch : Name) {
        if (Ch == '%' || Ch == '_' || Ch == '\\') {
            Out += '\\';
        }
        Out += Ch;
    }
    return Out;
}

// One transaction: BEGIN IMMEDIATE takes the write lock at once (waiting up
// to the busy timeout), so nothing read inside it goes stale.
class Transaction {
  public:
    explicit Transaction(sqlite3* Db) : Db(Db) { Why = Exec(Db, "BEGIN IMMEDIATE"); }
    ~Transaction() {
        if (Open()) {
            Exec(Db, "ROLLBACK");
        }
    }
    Transaction(const Transaction&) = delete;
    Transaction& operator=(const Transaction&) = delete;
    const std::string& Failed() const { return Why; }
    std::string Commit() {
        std::string Result = Exec(Db, "COMMIT");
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
    sqlite3_bind_int64(S.get(), 1, Id);
    sqlite3_bind_text(S.get(), 2, Value.c_str(), -1, SQLITE_TRANSIENT);
    return sqlite3_step(S.get()) == SQLITE_DONE ? "" : Error(Db, "set account_status");
}

} // namespace

void EnigmaDbClose::operator()(sqlite3* Db) const {
    sqlite3_close_v2(Db);
}

std::string EnigmaOpen(const std::string& Path, EnigmaDb& Db) {
    Db.reset();
    sqlite3* Raw = nullptr;
    int Code = sqlite3_open_v2(Path.c_str(), &Raw, SQLITE_OPEN_READWRITE, nullptr);
    EnigmaDb Opened(Raw);
    if (Code != SQLITE_OK) {
        return Path + ": " + (Raw != nullptr ? sqlite3_errmsg(Raw) : "cannot be opened");
    }
    sqlite3_busy_timeout(Raw, EnigmaBusyMs);
    for (const char* Table : {"user", "user_property", "user_group_member"}) {
        Statement S;
        std::string Why =
            Prepare(Raw, "SELECT 1 FROM sqlite_master WHERE type = 'table' AND name = ?", S);
        if (!Why.empty()) {
            return Path + ": " + Why;
        }
        sqlite3_bind_text(S.get(), 1, Table, -1, SQLITE_STATIC);
        const int Step = sqlite3_step(S.get());
        if (Step == SQLITE_DONE) {
            return Path + " has no table " + Table + ": not an ENiGMA\xbd user database";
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
    Statement S;
    std::string Why = Prepare(Db,
                              "SELECT u.id, u.user_name, p.prop_value FROM user u "
                              "LEFT JOIN user_property p ON p.user_id = u.id AND "
                              "p.prop_name = 'account_status' "
                              "WHERE u.user_name LIKE ? ESCAPE '\\' ORDER BY u.id LIMIT 1",
                              S);
    if (!Why.empty()) {
        return Why;
    }
    const std::string Pattern = LikePattern(Name);
    sqlite3_bind_text(S.get(), 1, Pattern.c_str(), -1, SQLITE_TRANSIENT);
    const int Step = sqlite3_step(S.get());
    if (Step == SQLITE_DONE) {
        return "";
    }
    if (Step != SQLITE_ROW) {
        return Error(Db, "find " + std::string(Name));
    }
    User.Found = true;
    User.Id = sqlite3_column_int64(S.get(), 0);
    const unsigned char* Text = sqlite3_column_text(S.get(), 1);
    User.Name = Text != nullptr ? reinterpret_cast<const char*>(Text) : "";
    if (sqlite3_column_type(S.get(), 2) != SQLITE_NULL) {
        const unsigned char* Status = sqlite3_column_text(S.get(), 2);
        const std::string Value = Status != nullptr ? reinterpret_cast<const char*>(Status) : "";
        User.Status = Value.size() == 1 && Value[0] >= '0' && Value[0] <= '9' ? Value[0] - '0' : -1;
    }
    return "";
}

std::string EnigmaActivate(sqlite3* Db, std::int64_t Id, const std::vector<std::string>& Groups) {
    Transaction T(Db);
    if (!T.Failed().empty()) {
        return T.Failed();
    }
    std::string Why = SetStatus(Db, Id, EnigmaStatus::Active);
    if (!Why.empty()) {
        return Why;
    }
    for (const std::string& Group : Groups) {
        Statement S;
        Why = Prepare(
            Db, "INSERT OR IGNORE INTO user_group_member (group_name, user_id) VALUES (?, ?)", S);
        if (!Why.empty()) {
            return Why;
        }
        sqlite3_bind_text(S.get(), 1, Group.c_str(), -1, SQLITE_TRANSIENT);
        sqlite3_bind_int64(S.get(), 2, Id);
        if (sqlite3_step(S.get()) != SQLITE_DONE) {
            return Error(Db, "add to group " + Group);
        }
    }
    return T.Commit();
}

std::string EnigmaDisable(sqlite3* Db, std::int64_t Id) {
    Transaction T(Db);
    if (!T.Failed().empty()) {
        return T.Failed();
    }
    std::string Why = SetStatus(Db, Id, EnigmaStatus::Disabled);
    return Why.empty() ? T.Commit() : Why;
}

std::vector<std::string> EnigmaGroupsFrom(const char* Setting) {
    std::vector<std::string> Groups;
    std::string_view Rest = Setting != nullptr ? Setting : "";
    while (!Rest.empty()) {
        std::size_t Comma = Rest.find(',');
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
