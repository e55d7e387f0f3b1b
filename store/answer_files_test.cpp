#include "store/answer_files.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "config/config.h"
#include "tests/support/temp_dir.h"

namespace {

class DisposeInfoFileTest : public testing::Test {
  protected:
    void SetUp() override {
        for (const char* Sub : {"DATA", "KEEP"}) {
            std::filesystem::create_directory(Dir / Sub);
        }
        DoorConfig = {};
        DoorConfig.DataDir = Dir / "DATA/";
        DoorConfig.KeepDir = Dir / "KEEP/";
    }
    TempDir Dir;
};

TEST_F(DisposeInfoFileTest, KeepMovesTheFileAndDiscardErasesIt) {
    WriteFileBytes(Dir / "DATA/JANE_DOE.USR", "Jane's answers\r\n");
    WriteFileBytes(Dir / "DATA/BOB.USR", "Bob's answers\r\n");
    DisposeInfoFile("JANE_DOE.USR", true);
    EXPECT_FALSE(PathExists(Dir / "DATA/JANE_DOE.USR"));
    EXPECT_EQ(ReadFileBytes(Dir / "KEEP/JANE_DOE.USR"), "Jane's answers\r\n");
    // The name is matched without regard to case, as on DOS.
    DisposeInfoFile("bob.usr", false);
    EXPECT_FALSE(PathExists(Dir / "DATA/BOB.USR"));
    EXPECT_FALSE(PathExists(Dir / "KEEP/BOB.USR"));
}

TEST_F(DisposeInfoFileTest, OnlyTheFirstTwelveCharactersCount) {
    WriteFileBytes(Dir / "DATA/ABCDEFGH.USR", "answers");
    DisposeInfoFile("ABCDEFGH.USR/../../x", false);
    EXPECT_FALSE(PathExists(Dir / "DATA/ABCDEFGH.USR"));
}

TEST_F(DisposeInfoFileTest, AbsentFileChangesNothing) {
    DisposeInfoFile("NOBODY.USR", true);
    DisposeInfoFile("NOBODY.USR", false);
    DisposeInfoFile("", false);
    EXPECT_TRUE(std::filesystem::is_empty(Dir / "DATA"));
    EXPECT_TRUE(std::filesystem::is_empty(Dir / "KEEP"));
}

TEST_F(DisposeInfoFileTest, KeepOntoAnExistingNameStopsWithTheFileLeftInDataDir) {
    WriteFileBytes(Dir / "DATA/JANE_DOE.USR", "new answers");
    WriteFileBytes(Dir / "KEEP/Jane_Doe.usr", "old answers");
    EXPECT_EXIT(DisposeInfoFile("JANE_DOE.USR", true), testing::ExitedWithCode(5), "");
    EXPECT_EQ(ReadFileBytes(Dir / "DATA/JANE_DOE.USR"), "new answers");
    EXPECT_EQ(ReadFileBytes(Dir / "KEEP/Jane_Doe.usr"), "old answers");
}

TEST_F(DisposeInfoFileTest, NamesThatLeaveDataDirCountAsAbsent) {
    // Files a crafted answer file name could reach.
    std::filesystem::create_directory(Dir / "DATA/SUB");
    std::filesystem::create_directory(Dir / "KEEP/SUB");
    WriteFileBytes(Dir / "DATA/SUB/A.USR", "a");
    WriteFileBytes(Dir / "X.USR", "x");
    WriteFileBytes(Dir / "DATA/A", "plain");
    const std::string Names[] = {
        "SUB/A.USR", "SUB\\A.USR", "../X.USR", "..\\X.USR", std::string("A\0.USR", 6), ".", "..",
    };
    for (const std::string& Name : Names) {
        for (bool Keep : {true, false}) {
            DisposeInfoFile(Name, Keep);
            EXPECT_TRUE(PathExists(Dir / "DATA/SUB/A.USR")) << Name;
            EXPECT_TRUE(PathExists(Dir / "X.USR")) << Name;
            EXPECT_TRUE(PathExists(Dir / "DATA/A")) << Name;
            EXPECT_TRUE(std::filesystem::is_empty(Dir / "KEEP/SUB")) << Name;
        }
    }
}

} // namespace
