/*
 * Puts a counting wrapper in front of each Linux file operation. Each wrapper asks Step once what
 * is to become of the call, then fails it, halves it, kills the process or lets FileOpsLinux do
 * the work. Reads, stats and locks are counted like writes, so one extra operation early in a run
 * moves each later one to another number. FaultInstall sets the shared Plan and Count and fills
 * the table.
 */
#include "platform/fake/fault_files.h"

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <unistd.h>

#include "platform/os/file_ops.h"

namespace {

FaultPlan Plan;
std::uint64_t Count = 0;

// A kill before the operation has no value here, because Step does it itself. KillAfter must go
// back to the wrapper, since the real call comes in between.
enum class Act { Pass, Fail, Short, KillAfter };

// Written with the raw calls, which the table does not count.
void Note(const std::string& Path, const std::string& Text) {
    if (Path.empty()) {
        return;
    }
    int Fd = ::open(Path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (Fd >= 0) {
        [[maybe_unused]] ssize_t Put = ::write(Fd, Text.data(), Text.size());
        ::close(Fd);
    }
}

// Runs as an exit handler. SIGKILL runs none, so a run killed by its fault writes no count.
void WriteCount() {
    Note(Plan.CountFile, std::to_string(Count));
}

// Decides the fate of one operation and must be called exactly once for each. With At 3,
// FailFromThenOn passes 1 and 2, fails 3 and all that follow, and writes the fired file only at 3;
// FailOnce passes 4 again.
Act Step(bool IsWrite) {
    ++Count;
    if (Plan.Kind == FaultKind::FailFromThenOn && Count >= Plan.At) {
        if (Count == Plan.At) {
            Note(Plan.FiredFile, "fired");
        }
        return Act::Fail;
    }
    if (Count != Plan.At) {
        return Act::Pass;
    }
    // Written before the fault is made, since nothing could be written after a kill.
    Note(Plan.FiredFile, "fired");
    switch (Plan.Kind) {
    case FaultKind::FailOnce:
        return Act::Fail;
    case FaultKind::ShortWrite:
        return IsWrite ? Act::Short : Act::Fail;
    case FaultKind::KillBefore:
        ::kill(::getpid(), SIGKILL);
        return Act::Pass;
    case FaultKind::KillAfter:
        return Act::KillAfter;
    default:
        return Act::Pass;
    }
}

int ErrnoOfPlan() {
    return Plan.Errno != 0 ? Plan.Errno : EIO;
}

// R is an argument, so the real call has already run when the body starts; that puts the kill
// after it.
template <typename Result> Result Done(Act A, Result R) {
    if (A == Act::KillAfter) {
        ::kill(::getpid(), SIGKILL);
    }
    return R;
}

// An operation without a size: a short write is a failure here.
template <typename Call> auto Plain(Call&& Real) -> decltype(Real()) {
    // Real is still an uncalled lambda here, so a failed operation never touches the file.
    Act A = Step(false);
    if (A == Act::Fail || A == Act::Short) {
        errno = ErrnoOfPlan();
        return -1;
    }
    return Done(A, Real());
}

int Open(const char* Path, int Flags, mode_t Mode) {
    return Plain([&] { return FileOpsLinux.Open(Path, Flags, Mode); });
}
ssize_t Read(int Fd, void* Data, size_t Size) {
    return Plain([&] { return FileOpsLinux.Read(Fd, Data, Size); });
}
ssize_t ReadAt(int Fd, void* Data, size_t Size, off_t Offset) {
    return Plain([&] { return FileOpsLinux.ReadAt(Fd, Data, Size, Offset); });
}
ssize_t Write(int Fd, const void* Data, size_t Size) {
    Act A = Step(true);
    if (A == Act::Fail) {
        errno = ErrnoOfPlan();
        return -1;
    }
    // Half is rounded down: 7 bytes become 3, and 1 byte becomes 0. The caller gets the smaller
    // count with no error.
    return Done(A, FileOpsLinux.Write(Fd, Data, A == Act::Short ? Size / 2 : Size));
}
ssize_t WriteAt(int Fd, const void* Data, size_t Size, off_t Offset) {
    Act A = Step(true);
    if (A == Act::Fail) {
        errno = ErrnoOfPlan();
        return -1;
    }
    return Done(A, FileOpsLinux.WriteAt(Fd, Data, A == Act::Short ? Size / 2 : Size, Offset));
}
int Truncate(int Fd, off_t Size) {
    return Plain([&] { return FileOpsLinux.Truncate(Fd, Size); });
}
int Sync(int Fd) {
    return Plain([&] { return FileOpsLinux.Sync(Fd); });
}
int RenameNoReplace(const char* From, const char* To) {
    return Plain([&] { return FileOpsLinux.RenameNoReplace(From, To); });
}
int Unlink(const char* Path) {
    return Plain([&] { return FileOpsLinux.Unlink(Path); });
}
// Not built on Plain, which would skip the real call and leave the descriptor open.
int Close(int Fd) {
    Act A = Step(false);
    if (A == Act::Fail || A == Act::Short) {
        // Linux closes the descriptor even when close reports an error.
        FileOpsLinux.Close(Fd);
        // Set after the real close, which may change errno itself.
        errno = ErrnoOfPlan();
        return -1;
    }
    return Done(A, FileOpsLinux.Close(Fd));
}

int Stat(const char* Path, struct stat* Info) {
    return Plain([&] { return FileOpsLinux.Stat(Path, Info); });
}
int Fstat(int Fd, struct stat* Info) {
    return Plain([&] { return FileOpsLinux.Fstat(Fd, Info); });
}
int Lstat(const char* Path, struct stat* Info) {
    return Plain([&] { return FileOpsLinux.Lstat(Path, Info); });
}
// Reports failure as a null pointer, so the -1 of Plain does not fit.
DIR* OpenDir(const char* Path) {
    Act A = Step(false);
    if (A == Act::Fail || A == Act::Short) {
        errno = ErrnoOfPlan();
        return nullptr;
    }
    return Done(A, FileOpsLinux.OpenDir(Path));
}
int Flock(int Fd, int Operation) {
    return Plain([&] { return FileOpsLinux.Flock(Fd, Operation); });
}

int LockRange(int Fd, struct flock* Range) {
    return Plain([&] { return FileOpsLinux.LockRange(Fd, Range); });
}

} // namespace

void FaultInstall(const FaultPlan& NewPlan) {
    Plan = NewPlan;
    Count = 0;
    // Exit handlers run in reverse order, so operations made by handlers registered earlier are
    // missing from the written number.
    std::atexit(WriteCount);
    FileOps = {
        .Open = Open,
        .Read = Read,
        .ReadAt = ReadAt,
        .Write = Write,
        .WriteAt = WriteAt,
        .Truncate = Truncate,
        .Sync = Sync,
        .RenameNoReplace = RenameNoReplace,
        .Unlink = Unlink,
        .Close = Close,
        .Stat = Stat,
        .Fstat = Fstat,
        .Lstat = Lstat,
        .OpenDir = OpenDir,
        .Flock = Flock,
        .LockRange = LockRange,
    };
}
