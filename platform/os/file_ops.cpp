/*
 * Fills the table of system calls that the file services go through, wrapping those that need a
 * fixed signature or a fallback.
 */
#include "platform/os/file_ops.h"

#include <cerrno>
#include <fcntl.h>
#include <stdio.h>
#include <sys/file.h>
#include <unistd.h>

namespace {

int LinuxOpen(const char* Path, int Flags, mode_t Mode) {
    return ::open(Path, Flags, Mode);
}

int LinuxRenameNoReplace(const char* From, const char* To) {
    if (::renameat2(AT_FDCWD, From, AT_FDCWD, To, RENAME_NOREPLACE) == 0) {
        return 0;
    }
    // Only these two errors lead to the fallback; another, such as EEXIST for a taken name, goes
    // back with errno as it stands.
    if (errno != EINVAL && errno != ENOSYS) {
        return -1;
    }
    // A file system without the no-replace rename: a hard link never
    // replaces either.
    if (::link(From, To) != 0) {
        return -1;
    }
    ::unlink(From);
    return 0;
}

int LinuxLockRange(int Fd, struct flock* Range) {
    // The lock belongs to the open file description, not the process, and a conflict fails at once
    // instead of waiting.
    return ::fcntl(Fd, F_OFD_SETLK, Range);
}

} // namespace

constexpr FileOpsTable FileOpsLinux = {
    .Open = LinuxOpen,
    .Read = ::read,
    .ReadAt = ::pread,
    .Write = ::write,
    .WriteAt = ::pwrite,
    .Truncate = ::ftruncate,
    .Sync = ::fdatasync,
    .RenameNoReplace = LinuxRenameNoReplace,
    .Unlink = ::unlink,
    .Close = ::close,
    .Stat = ::stat,
    .Fstat = ::fstat,
    .Lstat = ::lstat,
    .OpenDir = ::opendir,
    .Flock = ::flock,
    .LockRange = LinuxLockRange,
};

constinit FileOpsTable FileOps = FileOpsLinux;
