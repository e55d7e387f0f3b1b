/*
 * Runs the user functions on real SQLite files. MakeBoard writes a small board, EnigmaOpen gives
 * the connection under test, and Query reads or alters the file through a connection of its own,
 * so results are checked as committed data and its changes arrive as another writer's would. Each
 * test with a database has its own temporary directory.
 */
#include "store/enigma_users.h"

#include <gtest/gtest.h>

#include <sqlite3.h>
#include <thread>

#include "tests/support/temp_dir.h"

namespace {

// ENiGMA½'s user tables as its own schema makes them, and some users.
void MakeBoard(const std::string& Path, bool Tables = true) {
    sqlite3* Db = nullptr;
    ASSERT_EQ(sqlite3_open(Path.c_str(), &Db), SQLITE_OK);
    // User 4 has no account_status, which reads back as -1. The UNIQUE pairs matter: SetStatus
    // needs (user_id, prop_name) for its ON CONFLICT clause, and (group_name, user_id) lets INSERT
    // OR IGNORE drop a repeated membership.
    const char* Schema =
        "CREATE TABLE user (id INTEGER PRIMARY KEY, user_name VARCHAR NOT NULL, "
        "UNIQUE(user_name));"
        "CREATE TABLE user_property (user_id INTEGER NOT NULL, prop_name VARCHAR NOT NULL, "
        "prop_value VARCHAR, UNIQUE(user_id, prop_name), FOREIGN KEY(user_id) REFERENCES "
        "user(id) ON DELETE CASCADE);"
        "CREATE TABLE user_group_member (group_name VARCHAR NOT NULL, user_id INTEGER NOT NULL, "
        "UNIQUE(group_name, user_id));"
        "INSERT INTO user VALUES (1, 'sysop'), (2, 'Nora Quill'), (3, 'Ben_Ash'), (4, 'Ben Ash');"
        "INSERT INTO user_property VALUES (1, 'account_status', '2'), "
        "(2, 'account_status', '1'), (2, 'real_name', 'Nora'), (3, 'account_status', '1');"
        "INSERT INTO user_group_member VALUES ('users', 1), ('sysops', 1);";
    // Without Tables the file is still a valid database, so EnigmaOpen gets past the open and
    // fails at its table check.
    ASSERT_EQ(
        sqlite3_exec(Db, Tables ? Schema : "CREATE TABLE other (x);", nullptr, nullptr, nullptr),
        SQLITE_OK);
    sqlite3_close(Db);
}

// Rows come back as values joined by | with a newline after each, NULL spelt out; a statement
// without rows gives "", so writes go through here too.
std::string Query(const std::string& Path, const std::string& Sql) {
    sqlite3* Db = nullptr;
    sqlite3_open(Path.c_str(), &Db);
    std::string Out;
    sqlite3_exec(
        Db, Sql.c_str(),
        [](void* To, int Columns, char** Values, char**) {
            auto& Text = *static_cast<std::string*>(To);
            for (int C = 0; C < Columns; ++C) {
                Text += std::string(Values[C] != nullptr ? Values[C] : "NULL") +
                        (C + 1 < Columns ? "|" : "\n");
            }
            return 0;
        },
        &Out, nullptr);
    sqlite3_close(Db);
    return Out;
}

TEST(EnigmaUsers, NamesAreFoundAsEnigmaFindsThem) {
    TempDir Dir;
    const std::string Path = Dir / "user.sqlite3";
    MakeBoard(Path);
    EnigmaDb Db;
    ASSERT_EQ(EnigmaOpen(Path, Db), "");
    struct Case {
        const char* Name;
        bool Found;
        std::int64_t Id;
        int Status;
    };
    // As a pattern, Ben_Ash would match users 3 and 4, and Nora% user 2. A miss leaves the
    // defaults, Id 0 and Status -1.
    const Case Cases[] = {
        {"nora quill", true, 2, 1},
        {"NORA QUILL", true, 2, 1},
        {"SysOp", true, 1, 2},
        // LIKE's wildcards stand for themselves.
        {"Ben Ash", true, 4, -1},
        {"Ben_Ash", true, 3, 1},
        {"Nora%", false, 0, -1},
        {"", false, 0, -1},
    };
    for (const Case& K : Cases) {
        EnigmaUser U;
        ASSERT_EQ(EnigmaFind(Db.get(), K.Name, U), "");
        EXPECT_EQ(U.Found, K.Found) << K.Name;
        EXPECT_EQ(U.Id, K.Id) << K.Name;
        EXPECT_EQ(U.Status, K.Status) << K.Name;
    }
}

// The names are read once for the connection, and again when another
// writer has changed the table: a name spelt in two cases is still the
// first user by id whichever spelling is asked, and users another writer
// adds, renames or removes between two look-ups are seen by the second.
TEST(EnigmaUsers, NamesInOtherCaseAndAnotherWritersChangesAreFound) {
    TempDir Dir;
    const std::string Path = Dir / "user.sqlite3";
    MakeBoard(Path);
    // UNIQUE(user_name) compares case, so users 2 and 7 can both exist although their names fold
    // to one entry.
    Query(Path, "INSERT INTO user VALUES (7, 'nora quill'), (8, 'Wren Hall');"
                "INSERT INTO user_property VALUES (7, 'account_status', '2')");
    EnigmaDb Db;
    ASSERT_EQ(EnigmaOpen(Path, Db), "");
    auto Find = [&](const char* Name) {
        EnigmaUser U;
        EXPECT_EQ(EnigmaFind(Db.get(), Name, U), "");
        return U.Found ? std::to_string(U.Id) + " " + U.Name + " " + std::to_string(U.Status)
                       : "none";
    };
    EXPECT_EQ(Find("nora quill"), "2 Nora Quill 1");
    EXPECT_EQ(Find("wREN hALL"), "8 Wren Hall -1");
    EXPECT_EQ(Find("Ada Vale"), "none");
    Query(Path, "INSERT INTO user VALUES (9, 'ada vale');"
                "UPDATE user SET user_name = 'Wren Hallam' WHERE id = 8;"
                "DELETE FROM user WHERE id = 2;");
    // The name is not in the table read earlier, so RefreshNames compares data_version, sees
    // Query's commit and reads the names again; the second pass finds 9. That reading no longer
    // meets row 2, so Nora Quill falls to user 7 below.
    EXPECT_EQ(Find("ADA VALE"), "9 ada vale -1");
    EXPECT_EQ(Find("Wren Hall"), "none");
    EXPECT_EQ(Find("Nora Quill"), "7 nora quill 2");
}

TEST(EnigmaUsers, ActivateAndDisableChangeOnlyTheirRowsAndMayBeMadeAgain) {
    TempDir Dir;
    const std::string Path = Dir / "user.sqlite3";
    MakeBoard(Path);
    EnigmaDb Db;
    ASSERT_EQ(EnigmaOpen(Path, Db), "");
    // User 4 gets a status row in the first round and an update of it in the second; the repeated
    // group inserts are ignored.
    for (int Twice = 0; Twice < 2; ++Twice) {
        ASSERT_EQ(EnigmaActivate(Db.get(), 2, {"users", "new"}), "");
        ASSERT_EQ(EnigmaDisable(Db.get(), 4), "");
    }
    EXPECT_EQ(Query(Path, "SELECT * FROM user_property ORDER BY user_id, prop_name"),
              "1|account_status|2\n2|account_status|2\n2|real_name|Nora\n3|account_status|1\n"
              "4|account_status|0\n");
    EXPECT_EQ(Query(Path, "SELECT * FROM user_group_member ORDER BY user_id, group_name"),
              "sysops|1\nusers|1\nnew|2\nusers|2\n");
    EXPECT_EQ(Query(Path, "SELECT COUNT(*) FROM user"), "4\n");
}

TEST(EnigmaUsers, AWriterHoldingTheDatabaseIsWaitedFor) {
    TempDir Dir;
    const std::string Path = Dir / "user.sqlite3";
    MakeBoard(Path);
    sqlite3* Other = nullptr;
    ASSERT_EQ(sqlite3_open(Path.c_str(), &Other), SQLITE_OK);
    // Readers still get in beside this write lock, so EnigmaOpen can check the tables, while
    // EnigmaActivate's own BEGIN IMMEDIATE retries in WaitWhileBusy until the COMMIT. The 300 ms
    // hold is far below EnigmaBusyMs, 30000.
    ASSERT_EQ(sqlite3_exec(Other, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr), SQLITE_OK);
    std::thread Release([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        sqlite3_exec(Other, "COMMIT", nullptr, nullptr, nullptr);
    });
    EnigmaDb Db;
    ASSERT_EQ(EnigmaOpen(Path, Db), "");
    EXPECT_EQ(EnigmaActivate(Db.get(), 2, {"users"}), "");
    // The thread uses Other, so it must end before the connection is closed.
    Release.join();
    sqlite3_close(Other);
    EXPECT_EQ(Query(Path, "SELECT prop_value FROM user_property WHERE user_id = 2 AND "
                          "prop_name = 'account_status'"),
              "2\n");
}

TEST(EnigmaUsers, ADatabaseWithoutTheTablesIsRefused) {
    TempDir Dir;
    EnigmaDb Db;
    const std::string Path = Dir / "user.sqlite3";
    MakeBoard(Path, false);
    std::string Why = EnigmaOpen(Path, Db);
    EXPECT_NE(Why.find("has no table user"), std::string::npos) << Why;
    EXPECT_EQ(Db, nullptr);
    Why = EnigmaOpen(Dir / "missing.sqlite3", Db);
    EXPECT_NE(Why.find("missing.sqlite3"), std::string::npos) << Why;
    // The open has no create flag, so a wrong path must not leave an empty database behind.
    EXPECT_FALSE(PathExists(Dir / "missing.sqlite3"));
}

TEST(EnigmaUsers, TheGroupsSetting) {
    EXPECT_EQ(EnigmaGroupsFrom(nullptr), std::vector<std::string>{"users"});
    // Both items trim to nothing and are skipped, which leaves the same default as no setting.
    EXPECT_EQ(EnigmaGroupsFrom(" , "), std::vector<std::string>{"users"});
    EXPECT_EQ(EnigmaGroupsFrom("users, members ,,vip"),
              (std::vector<std::string>{"users", "members", "vip"}));
}

} // namespace
