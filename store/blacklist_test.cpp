#include "store/blacklist.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "store/board_lock.h"
#include "tests/support/temp_dir.h"

namespace {

// A board with a DataDir alone.
Board DataBoard(const TempDir& Dir) {
    std::filesystem::create_directory(Dir / "DATA");
    return BoardOf({.DataDir = Dir / "DATA/"});
}

// One name added in a transaction of its own.
void Append(const Board& B, std::string_view Name) {
    BoardLock Lock(B);
    AppendBlacklist(Lock, Name);
    Lock.Commit();
}

bool Holds(const Board& B, std::string_view Name) {
    BoardLock Lock(B);
    bool Listed = BlacklistHolds(Lock, Name);
    Lock.Commit();
    return Listed;
}

TEST(AppendBlacklist, CreatesTheFileThenAddsLines) {
    TempDir Dir;
    const Board B = DataBoard(Dir);
    Append(B, "Jane Doe");
    EXPECT_EQ(ReadFileBytes(Dir / "DATA/BLAKLIST.TXT"), "Jane Doe\r\n");
    Append(B, "Bob");
    EXPECT_EQ(ReadFileBytes(Dir / "DATA/BLAKLIST.TXT"), "Jane Doe\r\nBob\r\n");
}

TEST(AppendBlacklist, AppendsToTheListWhateverItsSpellingAndLastLine) {
    TempDir Dir;
    const Board B = DataBoard(Dir);
    // A list the sysop edited: lower-case name, no line end after the last
    // name; or one whose last line a kill cut between its CR and LF. The new
    // name never glues to the last one.
    WriteFileBytes(Dir / "DATA/blaklist.txt", "Old Name");
    Append(B, "Jane Doe");
    EXPECT_EQ(ReadFileBytes(Dir / "DATA/blaklist.txt"), "Old Name\r\nJane Doe\r\n");
    WriteFileBytes(Dir / "DATA/blaklist.txt", "Old Name\r");
    Append(B, "Jane Doe");
    EXPECT_EQ(ReadFileBytes(Dir / "DATA/blaklist.txt"), "Old Name\r\nJane Doe\r\n");
    EXPECT_FALSE(PathExists(Dir / "DATA/BLAKLIST.TXT"));
}

TEST(BlacklistHolds, EveryLineEndAndOnlyTheWholeName) {
    TempDir Dir;
    const Board B = DataBoard(Dir);
    struct Case {
        const char* What;
        std::string List;
        bool Listed;
    } Cases[] = {
        {"written by the door", "Ann\r\nJane Doe\r\n", true},
        {"added with echo >>", "Ann\r\nJane Doe\n", true},
        {"saved by a Linux editor", "Ann\nJane Doe\nBob\n", true},
        {"CR alone", "Ann\rJane Doe\rBob", true},
        {"the last line without its end", "Ann\nJane Doe", true},
        {"LF CR", "Ann\n\rJane Doe\n\r", true},
        {"after a Ctrl-Z", "Ann\n\x1aJane Doe\n", false},
        {"another case", "jane doe\n", false},
        {"a blank more", "Jane Doe \n", false},
        {"a longer name", "Jane Doelittle\n", false},
        {"empty", "", false},
    };
    for (const Case& C : Cases) {
        WriteFileBytes(Dir / "DATA/BLAKLIST.TXT", C.List);
        EXPECT_EQ(Holds(B, "Jane Doe"), C.Listed) << C.What;
    }
    // No list: an empty one is made.
    std::filesystem::remove(Dir / "DATA/BLAKLIST.TXT");
    EXPECT_FALSE(Holds(B, "Jane Doe"));
    EXPECT_EQ(ReadFileBytes(Dir / "DATA/BLAKLIST.TXT"), "");
}

} // namespace
