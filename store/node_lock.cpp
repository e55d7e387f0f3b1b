#include "store/node_lock.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <exception>
#include <fcntl.h>
#include <pthread.h>
#include <string>
#include <sys/file.h>
#include <thread>
#include <unistd.h>

#include "platform/os/file_ops.h"
#include "platform/os/files.h"
#include "platform/os/run_error.h"

namespace {

// The process's one lock: the lock file stays open for the rest of the run
// once it is made; only the flock on it comes and goes.
int LockFd = -1;
std::string LockName; // as the board names it
std::string LockPath; // as it was found on disk
bool Held = false;
std::int64_t LongestWaitUs = 0;

// A forked child is a run of its own: it starts with no lock file, as a
// new program does, so that it makes the same file operations whatever its
// parent had opened (the parent's flock is the parent's; closing the copy
// here leaves it alone).
void ForgetInChild() {
    if (LockFd >= 0) {
        ::close(LockFd);
    }
    LockFd = -1;
    LockName.clear();
    LockPath.clear();
    Held = false;
    LongestWaitUs = 0;
}

void OpenLockFile(std::string_view Name) {
    static const bool Registered = ::pthread_atfork(nullptr, nullptr, ForgetInChild) == 0;
    (void)Registered;
    // The file opened for the same name before serves every later hold:
    // nothing is looked up again.
    if (LockFd >= 0 && Name == LockName) {
        return;
    }
    std::string Path = FileDiskPath(Name);
    if (LockFd >= 0 && Path == LockPath) {
        LockName = Name;
        return;
    }
    if (LockFd >= 0) {
        FileOps.Close(LockFd);
        LockFd = -1;
    }
    // Every node's user must be able to lock it, whatever the umask leaves.
    // Through the file operation table, as every file of the board is, so
    // that a fault test can fail the lock too.
    int Fd = FileOps.Open(Path.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0666);
    if (Fd < 0 && errno == ELOOP) {
        FileRefuseLink(Path);
    }
    if (Fd < 0) {
        RunError(DosErrorOf(errno, DosOperation::Create), "create " + FileReportPath(Path));
    }
    LockFd = Fd;
    LockName = Name;
    LockPath = Path;
}

} // namespace

NodeLock::NodeLock(std::string_view Path, int WaitMs) {
    // A second hold in one process would share the first's flock and drop
    // it when it ends: a fault of the door's, stopped in every build.
    if (Held) {
        RunError(DosLockViolation, "node lock " + FileReportPath(FileDiskPath(Path)) +
                                       " taken a second time while this run holds it");
    }
    OpenLockFile(Path);
    using Clock = std::chrono::steady_clock;
    const auto Start = Clock::now();
    const auto Deadline = Start + std::chrono::milliseconds(WaitMs);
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
                                           " not free after " + std::to_string(WaitMs / 1000) +
                                           " seconds");
        }
        std::this_thread::sleep_for(Nap);
        Nap = std::min(Nap * 2, std::chrono::microseconds(5000));
    }
    auto Waited =
        std::chrono::duration_cast<std::chrono::microseconds>(Clock::now() - Start).count();
    LongestWaitUs = std::max<std::int64_t>(LongestWaitUs, Waited);
    Held = true;
}

NodeLock::~NodeLock() {
    Held = false;
    int Done;
    do {
        Done = FileOps.Flock(LockFd, LOCK_UN);
    } while (Done != 0 && errno == EINTR);
    // A lock that cannot be let go would hold every other node up: the door
    // stops, and its end lets the lock go with the file. (A stop already
    // unwinding ends the process anyway.)
    if (Done != 0 && std::uncaught_exceptions() == 0) {
        RunError(DosErrorOf(errno, DosOperation::Open), "unlock " + FileReportPath(LockPath));
    }
}

void NodeLockForget() {
    LockFd = -1;
    LockPath.clear();
    Held = false;
}

bool NodeLockHeld() {
    return Held;
}

std::int64_t NodeLockLongestWaitUs() {
    return LongestWaitUs;
}
