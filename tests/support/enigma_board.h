#pragma once
// An ENiGMA½ board's user database for tests: user.sqlite3 with the user
// tables of ENiGMA½'s own schema (and one table of it the door never
// reads), in WAL mode as ENiGMA½ runs it, holding the users given; the
// tables read back as text; another writer holding the database.
#include <sqlite3.h>

#include <string>
#include <vector>

struct EnigmaFixtureUser {
    std::string Name{};
    int Status = 1; // account_status: 0 disabled, 1 inactive, 2 active, 3 locked; -1 none
    std::vector<std::string> Groups{};
};

// Makes the database at Path anew; the users get ids 1, 2, ... in order,
// each with a real_name property beside his status.
void EnigmaFixtureWrite(const std::string& Path, const std::vector<EnigmaFixtureUser>& Users);

// Every row of the user tables, one a line, in order: "user 1 Nora",
// "property 1 account_status 2", "group 1 users".
std::string EnigmaFixtureDump(const std::string& Path);
// The status of the user named Name exactly (-1 for none, -2 for no user),
// and his groups in name order.
int EnigmaFixtureStatus(const std::string& Path, const std::string& Name);
std::vector<std::string> EnigmaFixtureGroups(const std::string& Path, const std::string& Name);
// Runs SQL on the database, as the sysop's tools would.
void EnigmaFixtureExec(const std::string& Path, const std::string& Sql);

// Another writer: holds the database's write lock from its construction
// until Release.
class EnigmaFixtureWriter {
  public:
    explicit EnigmaFixtureWriter(const std::string& Path);
    ~EnigmaFixtureWriter();
    EnigmaFixtureWriter(const EnigmaFixtureWriter&) = delete;
    EnigmaFixtureWriter& operator=(const EnigmaFixtureWriter&) = delete;
    void Release();

  private:
    sqlite3* Db = nullptr;
};
