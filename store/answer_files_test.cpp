/*
 * Disposes of answer files on a board made of two temporary directories and checks what is left in
 * DATA and KEEP. The fixture's DisposeInfoFile takes the lock, plans the change and commits it, so
 * the checks see the files after the journal has done its work; without the commit the planned
 * move or erasure would not happen. The numbering of names is also tested by itself, since it
 * needs no board or lock.
 */
#include "store/answer_files.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "store/board_lock.h"
#include "tests/support/temp_dir.h"

namespace {

class DisposeInfoFileTest : public testing::Test {
  protected:
    void SetUp() override {
        for (const char* Sub : {"DATA", "KEEP"}) {
            std::filesystem::create_directory(Dir / Sub);
        }
        B = BoardOf({.DataDir = Dir / "DATA/", .KeepDir = Dir / "KEEP/"});
        // The lock file beside the directories, which the tests look into.
        B.LockFile = Dir / "QUORIX.LCK";
    }
    // One disposal in a transaction of its own.
    void DisposeInfoFile(std::string_view Name, InfoFileDisposal Disposal) {
        // The lock holds a reference to B, which outlives it as a member of the fixture. It is
        // released on return, so a test can make several disposals in a row.
        BoardLock Lock(B);
        ::DisposeInfoFile(Lock, Name, Disposal);
        Lock.Commit();
    }
    TempDir Dir;
    Board B;
};

TEST_F(DisposeInfoFileTest, KeepMovesTheFileAndDiscardErasesIt) {
    WriteFileBytes(Dir / "DATA/JANE_DOE.USR", "Jane's answers\r\n");
    WriteFileBytes(Dir / "DATA/BOB.USR", "Bob's answers\r\n");
    DisposeInfoFile("JANE_DOE.USR", InfoFileDisposal::Keep);
    EXPECT_FALSE(PathExists(Dir / "DATA/JANE_DOE.USR"));
    EXPECT_EQ(ReadFileBytes(Dir / "KEEP/JANE_DOE.USR"), "Jane's answers\r\n");
    // The name is matched without regard to case, as on DOS.
    DisposeInfoFile("bob.usr", InfoFileDisposal::Discard);
    EXPECT_FALSE(PathExists(Dir / "DATA/BOB.USR"));
    EXPECT_FALSE(PathExists(Dir / "KEEP/BOB.USR"));
}

TEST_F(DisposeInfoFileTest, OnlyTheFirstTwelveCharactersCount) {
    WriteFileBytes(Dir / "DATA/ABCDEFGH.USR", "answers");
    // The first 12 characters are exactly "ABCDEFGH.USR". The cut comes before the test for a
    // plain name, so the slashes behind it are already gone and the file is erased.
    DisposeInfoFile("ABCDEFGH.USR/../../x", InfoFileDisposal::Discard);
    EXPECT_FALSE(PathExists(Dir / "DATA/ABCDEFGH.USR"));
}

TEST_F(DisposeInfoFileTest, AbsentFileChangesNothing) {
    DisposeInfoFile("NOBODY.USR", InfoFileDisposal::Keep);
    DisposeInfoFile("NOBODY.USR", InfoFileDisposal::Discard);
    // An empty name is shorter than the 4 characters of ".USR" and is refused; joined to DataDir
    // it would name the directory itself.
    DisposeInfoFile("", InfoFileDisposal::Discard);
    EXPECT_TRUE(std::filesystem::is_empty(Dir / "DATA"));
    EXPECT_TRUE(std::filesystem::is_empty(Dir / "KEEP"));
}

TEST_F(DisposeInfoFileTest, KeepNeverReplacesAFileInKeepDir) {
    // A name counts as taken in whatever case it is spelled: Jane_Doe.usr blocks JANE_DOE.USR,
    // JANE_DO1.USR blocks variant 1, and variant 2 is the first one free.
    WriteFileBytes(Dir / "KEEP/Jane_Doe.usr", "oldest answers");
    WriteFileBytes(Dir / "KEEP/JANE_DO1.USR", "older answers");
    WriteFileBytes(Dir / "DATA/JANE_DOE.USR", "new answers");
    DisposeInfoFile("JANE_DOE.USR", InfoFileDisposal::Keep);
    EXPECT_FALSE(PathExists(Dir / "DATA/JANE_DOE.USR"));
    EXPECT_EQ(ReadFileBytes(Dir / "KEEP/Jane_Doe.usr"), "oldest answers");
    EXPECT_EQ(ReadFileBytes(Dir / "KEEP/JANE_DO1.USR"), "older answers");
    EXPECT_EQ(ReadFileBytes(Dir / "KEEP/JANE_DO2.USR"), "new answers");
}

TEST(AnswerFileVariant, KeepsTheShapeOfTheName) {
    EXPECT_EQ(AnswerFileVariant("JANE_DOE.USR", 1), "JANE_DO1.USR");
    EXPECT_EQ(AnswerFileVariant("JANE_DOE.USR", 12), "JANE_D12.USR");
    // A short base still gives up its last characters: BOB less one character for the digit 7 is
    // BO7.
    EXPECT_EQ(AnswerFileVariant("BOB.USR", 7), "BO7.USR");
    // Two digits are longer than the base "A", so nothing of it is kept.
    EXPECT_EQ(AnswerFileVariant("A.USR", 10), "10.USR");
    // Without a dot the whole name is the base and the extension is empty: NODOT loses its T to
    // the 3.
    EXPECT_EQ(AnswerFileVariant("NODOT", 3), "NODO3");
}

TEST_F(DisposeInfoFileTest, NamesThatLeaveDataDirCountAsAbsent) {
    // Files a crafted answer file name could reach.
    std::filesystem::create_directory(Dir / "DATA/SUB");
    // With SUB present in KEEP as well, a move of "SUB/A.USR" would have a place to land, so the
    // test cannot pass merely because the target directory is absent.
    std::filesystem::create_directory(Dir / "KEEP/SUB");
    WriteFileBytes(Dir / "DATA/SUB/A.USR", "a");
    WriteFileBytes(Dir / "X.USR", "x");
    // "A" is the file that a name cut at its NUL would reach.
    WriteFileBytes(Dir / "DATA/A", "plain");
    for (const char* Own : {"quorix.DAT", "nuvstr.ans", "QUORIX.LOG"}) {
        WriteFileBytes(Dir / ("DATA/" + std::string(Own)), "the door's own");
    }
    // The name with a NUL inside is built with its length of 6; from the literal alone the string
    // would end after "A".
    const std::string Names[] = {
        "SUB/A.USR",
        "SUB\\A.USR",
        "../X.USR",
        "..\\X.USR",
        std::string("A\0.USR", 6),
        ".",
        "..",
        // The door's own files are no answer files.
        "quorix.DAT",
        "nuvstr.ans",
        "QUORIX.LOG",
    };
    for (const std::string& Name : Names) {
        // Keep could move a file away and Discard could erase it, so both are tried on every name.
        for (InfoFileDisposal Keep : {InfoFileDisposal::Keep, InfoFileDisposal::Discard}) {
            DisposeInfoFile(Name, Keep);
            EXPECT_TRUE(PathExists(Dir / "DATA/SUB/A.USR")) << Name;
            EXPECT_TRUE(PathExists(Dir / "X.USR")) << Name;
            EXPECT_TRUE(PathExists(Dir / "DATA/A")) << Name;
            EXPECT_TRUE(PathExists(Dir / "DATA/quorix.DAT")) << Name;
            EXPECT_TRUE(PathExists(Dir / "DATA/nuvstr.ans")) << Name;
            EXPECT_TRUE(PathExists(Dir / "DATA/QUORIX.LOG")) << Name;
            EXPECT_TRUE(std::filesystem::is_empty(Dir / "KEEP/SUB")) << Name;
        }
    }
}

} // namespace
