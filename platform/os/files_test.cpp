#include "platform/os/files.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include "platform/os/file_ops.h"
#include "platform/os/run_error.h"
#include "tests/support/temp_dir.h"

namespace {

TEST(Files, NamesInsideADirectoryIgnoreCase) {
    TempDir Dir;
    WriteFileBytes(Dir / "QUORIX.DAT", "abc");
    EXPECT_EQ(FileDiskPath(Dir / "quorix.DAT"), Dir / "QUORIX.DAT");
    EXPECT_TRUE(FileIsRegular(Dir / "Quorix.dat"));
    EXPECT_EQ(FileReadAll(Dir / "quorix.dat"), "abc");
    // A file that does not exist is created with the spelling given.
    PlatformFile Created = FileCreate(Dir / "New.Log");
    FileClose(Created);
    EXPECT_TRUE(PathExists(Dir / "New.Log"));
}

TEST(Files, EveryDirectoryOfAPathIgnoresCase) {
    // QUORIX.CFG says "hostdata\" for HOSTDATA/, "bbs\Data\" for BBS/DATA/.
    TempDir Dir;
    mkdir((Dir / "HOSTDATA").c_str(), 0777);
    mkdir((Dir / "BBS").c_str(), 0777);
    mkdir((Dir / "BBS/DATA").c_str(), 0777);
    WriteFileBytes(Dir / "HOSTDATA/USERS.DAT", "u");
    WriteFileBytes(Dir / "BBS/DATA/QUORIX.LOG", "l");
    EXPECT_EQ(FileReadAll(Dir.Path() + "hostdata\\users.dat"), "u");
    EXPECT_EQ(FileDiskPath(Dir.Path() + "bbs\\Data\\quorix.log"), Dir / "BBS/DATA/QUORIX.LOG");
    // A new file goes into the directory found, under the name given.
    PlatformFile Created = FileCreate(Dir.Path() + "bbs/data/BLAKLIST.TXT");
    FileClose(Created);
    EXPECT_TRUE(PathExists(Dir / "BBS/DATA/BLAKLIST.TXT"));
    // A directory that is not there keeps the rest of the path as given.
    EXPECT_EQ(FileDiskPath(Dir.Path() + "nowhere/Data/x"), Dir / "nowhere/Data/x");
}

// A file the door only ever makes under its own spelling: its directory is
// found whatever the case it is named in, the name is taken as spelt.
TEST(Files, ANameTheDoorSpellsItselfIsLookedForAsSpelt) {
    TempDir Dir;
    mkdir((Dir / "DATA").c_str(), 0777);
    mkdir((Dir / "DATA/SUB.JNL").c_str(), 0777);
    WriteFileBytes(Dir / "DATA/QUORIX.JNL", "j");
    WriteFileBytes(Dir / "DATA/other.jnl", "o");
    struct Case {
        std::string Dir;
        const char* Name;
        bool Regular;
    };
    const Case Cases[] = {
        {Dir / "DATA/", "QUORIX.JNL", true}, {Dir.Path() + "data\\", "QUORIX.JNL", true},
        {Dir / "DATA/", "OTHER.JNL", false}, {Dir.Path() + "Data/", "OTHER.JNL", false},
        {Dir / "DATA/", "SUB.JNL", false},   {Dir / "NOWHERE/", "QUORIX.JNL", false},
    };
    for (const Case& C : Cases) {
        EXPECT_EQ(FileIsRegularNamed(C.Dir, C.Name), C.Regular) << C.Dir << C.Name;
    }
}

// By the letters alone, as std::filesystem's lexically_normal makes it.
TEST(Files, PathsAreMadeLexicallyNormal) {
    const std::pair<const char*, const char*> Cases[] = {
        {"/bbs/data/", "/bbs/data/"},
        {"/bbs//data/./", "/bbs/data/"},
        {"/bbs/x/../data", "/bbs/data"},
        {"/bbs/data/..", "/bbs/"},
        {"/../bbs", "/bbs"},
        {"/", "/"},
        {"a/../../b", "../b"},
        {"a/..", "."},
        {"./", "."},
        {"../", ".."},
        {"a/.", "a/"},
        {"", ""},
    };
    for (const auto& [Path, Normal] : Cases) {
        EXPECT_EQ(PathLexicallyNormal(Path), Normal) << Path;
    }
}

TEST(Files, BackslashesAreSeparators) {
    TempDir Dir;
    mkdir((Dir / "NUV").c_str(), 0777);
    WriteFileBytes(Dir / "NUV/INUSE.FLG", "");
    std::string DosStyle = Dir.Path() + "NUV\\inuse.flg";
    EXPECT_TRUE(FileIsRegular(DosStyle));
}

TEST(Files, FindFileTriesTheNameThenEachDirectory) {
    TempDir Dir;
    mkdir((Dir / "a").c_str(), 0777);
    mkdir((Dir / "b").c_str(), 0777);
    mkdir((Dir / "b/SUB").c_str(), 0777);
    WriteFileBytes(Dir / "b/X.TXT", "");
    EXPECT_EQ(FindFile("x.txt", Dir / "a;" + Dir / "b"), Dir / "b\\x.txt");
    EXPECT_EQ(FindFile("x.txt", Dir / "a/"), "");
    // Directories do not count.
    EXPECT_EQ(FindFile("SUB", Dir / "b/"), "");
    EXPECT_TRUE(FileIsDirectory(Dir / "B/sub"));
    EXPECT_FALSE(FileIsDirectory(Dir / "b/X.TXT"));
    EXPECT_FALSE(FileIsDirectory(Dir / "c"));
    EXPECT_EQ(FindFile("", Dir / "b/"), "");
}

TEST(Files, RecordsAreReadAndWrittenWhole) {
    TempDir Dir;
    WriteFileBytes(Dir / "R.DAT", "0123456789");
    PlatformFile File = FileOpen(Dir / "r.dat", FileMode::ReadWrite);
    std::uint8_t Buf[4];
    FileReadAt(File, 2, Buf, 4);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(Buf), 4), "2345");
    FileWriteAt(File, 8, reinterpret_cast<const std::uint8_t*>("XYZ"), 3);
    EXPECT_EQ(FileSize(File), 11u);
    FileClose(File);
    EXPECT_EQ(ReadFileBytes(Dir / "R.DAT"), "01234567XYZ");
}

TEST(FilesDeathTest, FailuresStopWithTheDosNumber) {
    TempDir Dir;
    WriteFileBytes(Dir / "R.DAT", "0123");
    WriteFileBytes(Dir / "TAKEN.USR", "old");
    WriteFileBytes(Dir / "A.USR", "new");
    EXPECT_EXIT(FileOpen(Dir / "NONE.DAT", FileMode::ReadOnly), testing::ExitedWithCode(2), "");
    EXPECT_EXIT(FileOpen(Dir / "NODIR/X.DAT", FileMode::ReadOnly), testing::ExitedWithCode(3), "");
    EXPECT_EXIT(FileOpen(Dir.Path(), FileMode::ReadOnly), testing::ExitedWithCode(5), "");
    EXPECT_EXIT(
        {
            PlatformFile File = FileOpen(Dir / "R.DAT", FileMode::ReadOnly);
            std::uint8_t Buf[8];
            FileReadAt(File, 0, Buf, 8);
        },
        testing::ExitedWithCode(100), "");
    // A rename never replaces, not even a name that differs only in case.
    EXPECT_EXIT(FileRename(Dir / "A.USR", Dir / "taken.usr"), testing::ExitedWithCode(5), "");
    EXPECT_EQ(ReadFileBytes(Dir / "TAKEN.USR"), "old");
    EXPECT_EQ(ReadFileBytes(Dir / "A.USR"), "new");
}

// The examinations fail with the errno a test sets: what a disk that cannot
// answer does to the existence test and the case-blind lookup.
int ExamineErrno = 0;
int FailingStat(const char*, struct stat*) {
    errno = ExamineErrno;
    return -1;
}
DIR* FailingOpenDir(const char*) {
    errno = ExamineErrno;
    return nullptr;
}

TEST(FilesDeathTest, AnExaminationTheDiskCannotAnswerStops) {
    TempDir Dir;
    WriteFileBytes(Dir / "HERE.DAT", "x");
    // A name that is not there is an answer; any other failure is no
    // answer, and a guess would take a file that is there for missing.
    struct Case {
        int Err;
        int Code; // 0: the test answers "not there"
    };
    const Case Cases[] = {{ENOENT, 0}, {ENOTDIR, 0}, {EIO, 100}, {EACCES, 5}};
    for (const Case& C : Cases) {
        ExamineErrno = C.Err;
        auto Examine = [&] {
            FileOps.Stat = FailingStat;
            FileOps.Lstat = FailingStat;
            FileOps.OpenDir = FailingOpenDir;
            const bool Found = FileIsRegular(Dir / "HERE.DAT");
            FileOps = FileOpsLinux;
            std::exit(Found ? 10 : 11);
        };
        EXPECT_EXIT(Examine(), testing::ExitedWithCode(C.Code == 0 ? 11 : C.Code), "")
            << "errno " << C.Err;
    }
    EXPECT_TRUE(FileIsRegular(Dir / "here.dat"));
}

TEST(Files, DosNumbersForErrno) {
    struct Case {
        int Err;
        DosOperation Op;
        int Code;
    } Cases[] = {
        {ENOENT, DosOperation::Open, 2},   {ENOTDIR, DosOperation::Open, 3},
        {EACCES, DosOperation::Open, 5},   {EPERM, DosOperation::Erase, 5},
        {EEXIST, DosOperation::Rename, 5}, {EISDIR, DosOperation::Open, 5},
        {EXDEV, DosOperation::Rename, 17}, {ENOSPC, DosOperation::Write, 101},
        {EIO, DosOperation::Write, 101},   {EIO, DosOperation::Read, 100},
        {EMFILE, DosOperation::Open, 4},   {EROFS, DosOperation::Create, 150},
        {EPROTO, DosOperation::Open, 5},
    };
    for (const Case& C : Cases) {
        EXPECT_EQ(DosErrorOf(C.Err, C.Op), C.Code) << "errno " << C.Err;
    }
}

} // namespace
