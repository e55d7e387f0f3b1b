#include "store/blacklist.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "config/config.h"
#include "tests/support/temp_dir.h"

namespace {

TEST(AppendBlacklist, CreatesTheFileThenAddsLines) {
    TempDir Dir;
    std::filesystem::create_directory(Dir / "DATA");
    DoorConfig = {};
    DoorConfig.DataDir = Dir / "DATA/";
    AppendBlacklist("Jane Doe");
    EXPECT_EQ(ReadFileBytes(Dir / "DATA/BLAKLIST.TXT"), "Jane Doe\r\n");
    AppendBlacklist("Bob");
    EXPECT_EQ(ReadFileBytes(Dir / "DATA/BLAKLIST.TXT"), "Jane Doe\r\nBob\r\n");
}

TEST(AppendBlacklist, AppendsToTheListWhateverItsSpellingAndLastLine) {
    TempDir Dir;
    std::filesystem::create_directory(Dir / "DATA");
    DoorConfig = {};
    DoorConfig.DataDir = Dir / "DATA/";
    // A list the sysop edited: lower-case name, no line end after the last
    // name; or one whose last line a kill cut between its CR and LF. The new
    // name never glues to the last one.
    WriteFileBytes(Dir / "DATA/blaklist.txt", "Old Name");
    AppendBlacklist("Jane Doe");
    EXPECT_EQ(ReadFileBytes(Dir / "DATA/blaklist.txt"), "Old Name\r\nJane Doe\r\n");
    WriteFileBytes(Dir / "DATA/blaklist.txt", "Old Name\r");
    AppendBlacklist("Jane Doe");
    EXPECT_EQ(ReadFileBytes(Dir / "DATA/blaklist.txt"), "Old Name\r\nJane Doe\r\n");
    EXPECT_FALSE(PathExists(Dir / "DATA/BLAKLIST.TXT"));
}

} // namespace
