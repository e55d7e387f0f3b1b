/*
 * Writes log lines to real files in a temporary directory while the clock and the multitasker are
 * faked, then compares the bytes on disk. The fixture's WriteLog builds a new board from DataDir
 * at each call, so a test moves the log by changing DataDir beforehand. SetUp resets the fakes and
 * TearDown clears the global DvPresent, which keeps one test's settings out of the next.
 */
#include "store/activity_log.h"

#include <filesystem>
#include <gtest/gtest.h>
#include <string>

#include "platform/fake/fakes.h"
#include "platform/pc/desqview.h"
#include "store/board.h"
#include "tests/support/temp_dir.h"

namespace {

class WriteLogTest : public testing::Test {
  protected:
    void SetUp() override { FakeReset(); }
    void TearDown() override { DvPresent = false; }
    // A line in a transaction of its own, on a board with DataDir alone; its
    // lock file beside, so that the log is the file a DataDir fault hits.
    void WriteLog(std::string_view Message) {
        Board B = BoardOf({.DataDir = DataDir});
        B.LockFile = Dir / "QUORIX.LCK";
        ::WriteLog(B, Message);
    }
    // Dir has to stay declared before DataDir, whose initializer reads it: members are initialized
    // in the order of their declaration.
    TempDir Dir;
    std::string DataDir = Dir.Path();
};

TEST_F(WriteLogTest, CreatesThenAppendsDatedLines) {
    // The 59 seconds are dropped, not rounded: the line says 09:07.
    FakeClock = {1996, 3, 5, 9, 7, 59};
    WriteLog("SMITH APPLIED");
    EXPECT_EQ(ReadFileBytes(Dir / "QUORIX.LOG"), "03/05/1996 09:07 SMITH APPLIED\r\n");

    FakeClock = {1997, 11, 22, 21, 40, 0};
    WriteLog("JONES VALIDATED 3 NO 12 YES: WAITING FOR USER TO CALL BACK");
    EXPECT_EQ(ReadFileBytes(Dir / "QUORIX.LOG"),
              "03/05/1996 09:07 SMITH APPLIED\r\n"
              "11/22/1997 21:40 JONES VALIDATED 3 NO 12 YES: WAITING FOR USER TO CALL BACK\r\n");
}

TEST_F(WriteLogTest, AppendsToALogSpelledInAnyCase) {
    WriteFileBytes(Dir / "quorix.log", "old line\r\n");
    FakeClock = {2024, 12, 31, 0, 0, 0};
    WriteLog("X DROPPED CARRIER");
    EXPECT_EQ(ReadFileBytes(Dir / "quorix.log"),
              "old line\r\n12/31/2024 00:00 X DROPPED CARRIER\r\n");
    // The name was matched without regard to case, so the line went into the existing file and no
    // second log appeared beside it.
    EXPECT_FALSE(PathExists(Dir / "QUORIX.LOG"));
}

TEST_F(WriteLogTest, LongLinesAreCutTo255) {
    WriteLog(std::string(250, 'M'));
    std::string Log = ReadFileBytes(Dir / "QUORIX.LOG");
    // The date and time take 17 characters, so 250 more make 267. The cut to 255 leaves 238 of the
    // M's, and CR LF comes after the cut, for 257 bytes in the file.
    ASSERT_EQ(Log.size(), 255u + 2);
    // No clock is set in this test; the date is the one FakeReset leaves.
    EXPECT_EQ(Log.substr(0, 17), "03/07/1996 09:05 ");
    EXPECT_EQ(Log.substr(17, 238), std::string(238, 'M'));
    EXPECT_EQ(Log.substr(255), "\r\n");
}

TEST_F(WriteLogTest, WritesInsideOneCriticalSection) {
    // The version has to be faked before DvDetect runs, because the lock enters the critical
    // region only when DvPresent is true.
    FakeMultitaskerVersion = 0x0205;
    DvPresent = DvDetect();
    WriteLog("SMITH APPLIED");
    EXPECT_EQ(FakeCriticalCalls, 1);
    // A depth of 0 shows that the region entered for the line was left again.
    EXPECT_EQ(FakeCriticalDepth, 0);
}

using WriteLogDeathTest = WriteLogTest;

TEST_F(WriteLogDeathTest, UnwritableLogStops) {
    // This directory is never created, so the log cannot be opened or made in it. The empty
    // pattern below accepts whatever the stop prints; only the exit code 3 counts.
    DataDir = Dir / "MISSING/";
    EXPECT_EXIT(WriteLog("SMITH APPLIED"), testing::ExitedWithCode(3), "");
}

TEST_F(WriteLogTest, ALogInTheCurrentDirectoryIsNotDataDirs) {
    std::filesystem::create_directory(Dir / "DATA");
    std::filesystem::create_directory(Dir / "HERE");
    WriteFileBytes(Dir / "HERE/QUORIX.LOG", "another program's\r\n");
    DataDir = Dir / "DATA/";
    // The current directory belongs to the whole process, so it is put back before the checks and
    // for the tests that follow.
    const std::filesystem::path Saved = std::filesystem::current_path();
    std::filesystem::current_path(Dir / "HERE");
    FakeClock = {1996, 3, 5, 9, 7, 59};
    WriteLog("SMITH APPLIED");
    std::filesystem::current_path(Saved);
    EXPECT_EQ(ReadFileBytes(Dir / "DATA/QUORIX.LOG"), "03/05/1996 09:07 SMITH APPLIED\r\n");
    EXPECT_EQ(ReadFileBytes(Dir / "HERE/QUORIX.LOG"), "another program's\r\n");
}

} // namespace
