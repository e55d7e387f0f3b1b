#include "store/node_lock.h"

#include <cerrno>
#include <chrono>
#include <fcntl.h>
#include <sys/file.h>
#include <thread>
#include <unistd.h>

#include "platform/os/file_ops.h"
#include "platform/os/files.h"
#include "platform/os/run_error.h"

int NodeLockWaitMs = 30000;

namespace {

std::string LockDir;
bool DirSet = false;
int Depth = 0;
bool Held = false;
int LockFd = -1;
std::string LockPath;
std::int64_t LongestWaitUs = 0;

// The lock file stays open for the rest of the run once it is made; only the
// flock on it comes and goes.
void OpenLockFile() {
    std::string Path = FileDiskPath(LockDir + std::string(NodeLockFileName));
    if (LockFd >= 0 && Path == LockPath) {
        return;
    }
    if (LockFd >= 0) {
        FileOps.Close(LockFd);
        LockFd = -1;
    }
    // Every node's user must be able to lock it, whatever the umask leaves.
    // Through the file operation table, as every file of the board is, so
    // that a fault test can fail the lock too.
    int Fd = FileOps.Open(Path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0666);
    if (Fd < 0) {
        RunError(DosErrorOf(errno, DosOperation::Create), "create " + FileReportPath(Path));
    }
    LockFd = Fd;
    LockPath = Path;
}

void TakeLock() {
    OpenLockFile();
    using Clock = std::chrono::steady_clock;
    const auto Start = Clock::now();
    const auto Deadline = Start + std::chrono::milliseconds(NodeLockWaitMs);
    // Short naps at first, so that a lock held for a record rewrite costs
    // the next node little; longer ones when a node holds it for long.
    auto Nap = std::chrono::microseconds(200);
    while (FileOps.Flock(LockFd, LOCK_EX | LOCK_NB) != 0) {
        if (errno == EINTR) {
            continue;
        }
        if (errno != EWOULDBLOCK) {
            RunError(DosErrorOf(errno, DosOperation::Open), "lock " + FileReportPath(LockPath));
        }
        if (Clock::now() >= Deadline) {
            RunError(DosLockViolation, "node lock " + FileReportPath(LockPath) +
                                           " not free after " +
                                           std::to_string(NodeLockWaitMs / 1000) + " seconds");
        }
        std::this_thread::sleep_for(Nap);
        Nap = std::min(Nap * 2, std::chrono::microseconds(5000));
    }
    auto Waited =
        std::chrono::duration_cast<std::chrono::microseconds>(Clock::now() - Start).count();
    LongestWaitUs = std::max<std::int64_t>(LongestWaitUs, Waited);
    Held = true;
}

} // namespace

void NodeLockUseDir(std::string_view DataDir) {
    LockDir = DataDir;
    DirSet = true;
}

void NodeLockForgetDir() {
    LockDir.clear();
    DirSet = false;
}

void NodeLockAcquire() {
    if (Depth++ == 0 && DirSet) {
        TakeLock();
    }
}

void NodeLockRelease() {
    if (Depth == 0) {
        return;
    }
    if (--Depth == 0 && Held) {
        Held = false;
        // A lock that cannot be let go would hold every other node up: the
        // door stops, and its end lets the lock go with the file.
        int Done;
        do {
            Done = FileOps.Flock(LockFd, LOCK_UN);
        } while (Done != 0 && errno == EINTR);
        if (Done != 0) {
            RunError(DosErrorOf(errno, DosOperation::Open), "unlock " + FileReportPath(LockPath));
        }
    }
}

std::string NodeLockDir() {
    return DirSet ? LockDir : "";
}

bool NodeLockHeld() {
    return Held;
}

std::int64_t NodeLockLongestWaitUs() {
    return LongestWaitUs;
}
