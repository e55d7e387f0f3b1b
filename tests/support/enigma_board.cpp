/*
 * Builds a small SQLite user database, reads it back as text and can hold it locked against other
 * writers. The fixture functions open a connection of their own for each piece of work and close
 * it afterwards, so what they read is what has been committed to the database by then.
 * EnigmaFixtureWriter is the exception: it keeps one connection, and with it an open transaction,
 * across calls. SQL failures surface as std::runtime_error.
 */
#include "tests/support/enigma_board.h"

#include <filesystem>
#include <stdexcept>

namespace {

// SQLite creates a missing file here, but not a missing directory. The connection belongs to the
// calling code, which has to close it.
sqlite3* Open(const std::string& Path) {
    sqlite3* Db = nullptr;
    if (sqlite3_open(Path.c_str(), &Db) != SQLITE_OK) {
        throw std::runtime_error("cannot open " + Path);
    }
    // A statement that meets another connection's lock retries for up to 5000 ms before it fails
    // as busy.
    sqlite3_busy_timeout(Db, 5000);
    return Db;
}

// Sql may hold several statements parted by semicolons; the first failure stops the rest, and what
// ran before it stays unless a transaction encloses it.
void Run(sqlite3* Db, const std::string& Sql) {
    char* Message = nullptr;
    if (sqlite3_exec(Db, Sql.c_str(), nullptr, nullptr, &Message) != SQLITE_OK) {
        // The text is copied into Why before the free, since SQLite owns the buffer behind
        // Message.
        std::string Why = Sql + ": " + (Message != nullptr ? Message : "?");
        sqlite3_free(Message);
        throw std::runtime_error(Why);
    }
}

// Makes an SQL string literal by doubling each single quote: O'Neil becomes 'O''Neil'.
std::string Quoted(const std::string& Text) {
    std::string Out = "'";
    for (char Ch : Text) {
        Out += Ch == '\'' ? std::string("''") : std::string(1, Ch);
    }
    return Out + "'";
}

// The rows of a query, their columns joined by blanks.
std::vector<std::string> Rows(const std::string& Path, const std::string& Sql) {
    sqlite3* Db = Open(Path);
    std::vector<std::string> Out;
    sqlite3_stmt* S = nullptr;
    if (sqlite3_prepare_v2(Db, Sql.c_str(), -1, &S, nullptr) != SQLITE_OK) {
        sqlite3_close(Db);
        throw std::runtime_error(Sql);
    }
    while (sqlite3_step(S) == SQLITE_ROW) {
        std::string Row;
        for (int C = 0; C < sqlite3_column_count(S); ++C) {
            const unsigned char* Text = sqlite3_column_text(S, C);
            // An SQL NULL comes back as a null pointer, from which no std::string may be built, so
            // it is written as the word NULL.
            Row += (C > 0 ? " " : "") +
                   std::string(Text != nullptr ? reinterpret_cast<const char*>(Text) : "NULL");
        }
        Out.push_back(Row);
    }
    sqlite3_finalize(S);
    sqlite3_close(Db);
    return Out;
}

} // namespace

void EnigmaFixtureWrite(const std::string& Path, const std::vector<EnigmaFixtureUser>& Users) {
    // The side files go too, or SQLite could take an old journal or write-ahead log as belonging
    // to the new database. Removing a file that is not there is no error.
    for (const char* Part : {"", "-wal", "-shm", "-journal"}) {
        std::filesystem::remove(Path + Part);
    }
    std::filesystem::create_directories(std::filesystem::path(Path).parent_path());
    sqlite3* Db = Open(Path);
    Run(Db, "PRAGMA journal_mode = WAL;"
            "CREATE TABLE user (id INTEGER PRIMARY KEY, user_name VARCHAR NOT NULL, "
            "UNIQUE(user_name));"
            "CREATE TABLE user_property (user_id INTEGER NOT NULL, prop_name VARCHAR NOT NULL, "
            "prop_value VARCHAR, UNIQUE(user_id, prop_name), FOREIGN KEY(user_id) REFERENCES "
            "user(id) ON DELETE CASCADE);"
            "CREATE TABLE user_group_member (group_name VARCHAR NOT NULL, user_id INTEGER NOT "
            "NULL, UNIQUE(group_name, user_id));"
            "CREATE TABLE user_login_history (user_id INTEGER NOT NULL, user_name VARCHAR NOT "
            "NULL, timestamp DATETIME NOT NULL);");
    for (std::size_t I = 0; I < Users.size(); ++I) {
        const EnigmaFixtureUser& U = Users[I];
        const std::string Id = std::to_string(I + 1);
        Run(Db, "INSERT INTO user VALUES (" + Id + ", " + Quoted(U.Name) +
                    ");"
                    "INSERT INTO user_property VALUES (" +
                    Id + ", 'real_name', " + Quoted(U.Name + " Real") + ");");
        // A negative status writes no row at all, which EnigmaFixtureStatus then reports as -1.
        if (U.Status >= 0) {
            Run(Db, "INSERT INTO user_property VALUES (" + Id + ", 'account_status', '" +
                        std::to_string(U.Status) + "');");
        }
        for (const std::string& G : U.Groups) {
            Run(Db, "INSERT INTO user_group_member VALUES (" + Quoted(G) + ", " + Id + ");");
        }
    }
    sqlite3_close(Db);
}

std::string EnigmaFixtureDump(const std::string& Path) {
    std::string Out;
    for (const auto& [Label, Sql] : {
             std::pair{"user", "SELECT id, user_name FROM user ORDER BY id"},
             std::pair{"property", "SELECT user_id, prop_name, prop_value FROM user_property "
                                   "ORDER BY user_id, prop_name"},
             std::pair{"group", "SELECT user_id, group_name FROM user_group_member "
                                "ORDER BY user_id, group_name"},
         }) {
        for (const std::string& Row : Rows(Path, Sql)) {
            Out += std::string(Label) + " " + Row + "\n";
        }
    }
    return Out;
}

int EnigmaFixtureStatus(const std::string& Path, const std::string& Name) {
    // The property name is tested in the ON clause, so a user without a status still gives one
    // row, with '-1' in it. In the WHERE clause the test would drop him, and he would look like a
    // missing user, who gives no row and so -2.
    std::vector<std::string> Found =
        Rows(Path, "SELECT IFNULL(p.prop_value, '-1') FROM user u LEFT JOIN user_property p ON "
                   "p.user_id = u.id AND p.prop_name = 'account_status' WHERE u.user_name = " +
                       Quoted(Name));
    return Found.empty() ? -2 : std::stoi(Found[0]);
}

std::vector<std::string> EnigmaFixtureGroups(const std::string& Path, const std::string& Name) {
    return Rows(Path, "SELECT g.group_name FROM user_group_member g JOIN user u ON u.id = "
                      "g.user_id WHERE u.user_name = " +
                          Quoted(Name) + " ORDER BY g.group_name");
}

void EnigmaFixtureExec(const std::string& Path, const std::string& Sql) {
    sqlite3* Db = Open(Path);
    Run(Db, Sql);
    sqlite3_close(Db);
}

EnigmaFixtureWriter::EnigmaFixtureWriter(const std::string& Path) : Db(Open(Path)) {
    // IMMEDIATE takes the write lock at once; a plain BEGIN would put it off until the first
    // write.
    Run(Db, "BEGIN IMMEDIATE");
}

EnigmaFixtureWriter::~EnigmaFixtureWriter() {
    Release();
    sqlite3_close(Db);
}

void EnigmaFixtureWriter::Release() {
    // Autocommit is off just while the transaction is open, so a second Release, or the destructor
    // after a Release, commits nothing.
    if (sqlite3_get_autocommit(Db) == 0) {
        Run(Db, "COMMIT");
    }
}
