#include "store/node_lock.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/wait.h>
#include <unistd.h>

#include "platform/os/file_ops.h"
#include "store/board_lock.h"
#include "tests/support/temp_dir.h"

namespace {

// What another node sees: can it take the lock on Path right now?
bool OtherNodeCanLock(const std::string& Path) {
    pid_t Child = fork();
    if (Child == 0) {
        int Fd = ::open(Path.c_str(), O_RDWR);
        _exit(Fd >= 0 && ::flock(Fd, LOCK_EX | LOCK_NB) == 0 ? 0 : 1);
    }
    int Status = 0;
    waitpid(Child, &Status, 0);
    return WIFEXITED(Status) && WEXITSTATUS(Status) == 0;
}

// Another node that takes the lock and holds it until it is killed.
pid_t OtherNodeHolding(const std::string& Path) {
    int Ready[2];
    EXPECT_EQ(pipe(Ready), 0);
    pid_t Child = fork();
    if (Child == 0) {
        int Fd = ::open(Path.c_str(), O_RDWR | O_CREAT, 0666);
        ::flock(Fd, LOCK_EX);
        char Byte = 1;
        (void)!write(Ready[1], &Byte, 1);
        for (;;) {
            pause();
        }
    }
    char Byte = 0;
    EXPECT_EQ(read(Ready[0], &Byte, 1), 1);
    close(Ready[0]);
    close(Ready[1]);
    return Child;
}

class NodeLockTest : public ::testing::Test {
  protected:
    TempDir Dir;
    Board B = BoardOf({.DataDir = Dir.Path()});
};

TEST_F(NodeLockTest, ATransactionHoldsTheLockUntilItEnds) {
    {
        BoardLock Lock(B);
        EXPECT_TRUE(PathExists(Dir / "QUORIX.LCK"));
        EXPECT_FALSE(OtherNodeCanLock(Dir / "QUORIX.LCK"));
        Lock.Commit();
        EXPECT_TRUE(NodeLockHeld());
        EXPECT_FALSE(OtherNodeCanLock(Dir / "QUORIX.LCK"));
        // Closing another descriptor of the file, as any file pass might,
        // does not drop the lock (a POSIX record lock would go).
        int Other = ::open((Dir / "QUORIX.LCK").c_str(), O_RDONLY);
        close(Other);
        EXPECT_FALSE(OtherNodeCanLock(Dir / "QUORIX.LCK"));
    }
    EXPECT_FALSE(NodeLockHeld());
    EXPECT_TRUE(OtherNodeCanLock(Dir / "QUORIX.LCK"));
    // The file stays for the next node.
    EXPECT_TRUE(PathExists(Dir / "QUORIX.LCK"));
}

TEST_F(NodeLockTest, TakesAnExistingLockFileWhateverItsCase) {
    WriteFileBytes(Dir / "quorix.lck", "");
    BoardLock Lock(B);
    EXPECT_FALSE(OtherNodeCanLock(Dir / "quorix.lck"));
    EXPECT_FALSE(PathExists(Dir / "QUORIX.LCK"));
}

TEST_F(NodeLockTest, AKilledNodeLeavesNoStaleLock) {
    pid_t Holder = OtherNodeHolding(Dir / "QUORIX.LCK");
    kill(Holder, SIGKILL);
    waitpid(Holder, nullptr, 0);
    B.LockWaitMs = 2000;
    BoardLock Lock(B);
    EXPECT_TRUE(NodeLockHeld());
}

TEST_F(NodeLockTest, ANodeThatWaitsTooLongStopsNamingTheLockFile) {
    pid_t Holder = OtherNodeHolding(Dir / "QUORIX.LCK");
    B.LockWaitMs = 300;
    EXPECT_EXIT(BoardLock Lock(B), testing::ExitedWithCode(33), "");
    kill(Holder, SIGKILL);
    waitpid(Holder, nullptr, 0);
}

// A forked child is a run of its own: its first lock opens the lock file
// and closes nothing, whatever lock file its parent had open, so that a
// fault test's count of operations does not depend on what ran before it.
TEST_F(NodeLockTest, AForkedChildStartsWithoutItsParentsLockFile) {
    TempDir OtherDir;
    { BoardLock Parent(BoardOf({.DataDir = OtherDir.Path()})); }
    pid_t Child = fork();
    if (Child == 0) {
        static int Opens = 0;
        static int Closes = 0;
        FileOps.Open = [](const char* Path, int Flags, mode_t Mode) {
            ++Opens;
            return FileOpsLinux.Open(Path, Flags, Mode);
        };
        FileOps.Close = [](int Fd) {
            ++Closes;
            return FileOpsLinux.Close(Fd);
        };
        { NodeLock Lock(B.LockFile, 1000); }
        _exit(Opens == 1 && Closes == 0 && !NodeLockHeld() ? 0 : 1);
    }
    int Status = 0;
    waitpid(Child, &Status, 0);
    EXPECT_TRUE(WIFEXITED(Status) && WEXITSTATUS(Status) == 0);
}

// A second hold in one run would share the first's flock and let it go
// when it ends; it stops the door, in a release build too.
TEST(NodeLock, ASecondHoldInOneRunIsTheRunTimeError) {
    TempDir Dir;
    const std::string Path = Dir.Path() + "QUORIX.LCK";
    EXPECT_EXIT(
        {
            NodeLock First(Path, 1000);
            NodeLock Second(Path, 1000);
        },
        testing::ExitedWithCode(33), "taken a second time while this run holds it");
}

} // namespace
