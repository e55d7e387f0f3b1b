/*
 * Takes byte-range locks on an open file and gives them back, with a bounded wait. Take repeats
 * TryTake until a lock is held or its deadline has passed, TryTake makes one request through
 * TryRange, and Release sends an unlock for the same range. A lock borrows the file's descriptor
 * number and does not own it, so the file must stay open while the lock is held.
 */
#include "store/synchronet_locks.h"

#include <cerrno>
#include <fcntl.h>
#include <utility>

#include "platform/os/clock.h"
#include "platform/os/delay.h"
#include "platform/os/file_ops.h"
#include "platform/os/run_error.h"

namespace {

constexpr unsigned RetryMs = 25;

struct flock RangeOf(short Type, std::uint64_t Start, std::uint64_t Length) {
    struct flock Range {};
    Range.l_type = Type;
    Range.l_whence = SEEK_SET;
    Range.l_start = static_cast<off_t>(Start);
    Range.l_len = static_cast<off_t>(Length);
    // An OFD lock request must carry l_pid 0; the kernel refuses another value with EINVAL.
    Range.l_pid = 0;
    return Range;
}

// 0 taken, 1 held by another, -1 failed.
int TryRange(int Fd, short Type, std::uint64_t Start, std::uint64_t Length) {
    struct flock Range = RangeOf(Type, Start, Length);
    if (FileOps.LockRange(Fd, &Range) == 0) {
        return 0;
    }
    // Linux answers another's lock on an OFD range with EAGAIN alone.
    return errno == EAGAIN ? 1 : -1;
}

} // namespace

// Emptying the source leaves a single object to unlock the range.
SbbsLock::SbbsLock(SbbsLock&& Other) noexcept
    : Fd(std::exchange(Other.Fd, -1)), Start(Other.Start), Length(Other.Length) {}

SbbsLock& SbbsLock::operator=(SbbsLock&& Other) noexcept {
    if (this != &Other) {
        // The old lock goes first, since its unlock needs the Start and Length overwritten below.
        Release();
        Fd = std::exchange(Other.Fd, -1);
        Start = Other.Start;
        Length = Other.Length;
    }
    return *this;
}

SbbsLock::~SbbsLock() {
    Release();
}

void SbbsLock::Release() {
    if (Fd >= 0) {
        // Closing the file gives the lock back too: an unlock that fails
        // leaves it to that, and is no failure of the door's work.
        struct flock Range = RangeOf(F_UNLCK, Start, Length);
        (void)FileOpsLinux.LockRange(Fd, &Range);
        Fd = -1;
    }
}

SbbsLock SbbsLock::TryTake(const PlatformFile& File, SbbsLockKind Kind, std::uint64_t Start,
                           std::uint64_t Length) {
    SbbsLock Lock;
    const int Got =
        TryRange(File.Fd, Kind == SbbsLockKind::Write ? F_WRLCK : F_RDLCK, Start, Length);
    if (Got < 0) {
        RunError(DosErrorOf(errno, DosOperation::Read), "lock " + File.Path);
    }
    if (Got == 0) {
        Lock.Fd = File.Fd;
        Lock.Start = Start;
        Lock.Length = Length;
    }
    return Lock;
}

SbbsLock SbbsLock::Take(const PlatformFile& File, SbbsLockKind Kind, std::uint64_t Start,
                        std::uint64_t Length, int WaitMs, const std::string& What) {
    const std::int64_t Until = ClockSteadyMs() + WaitMs;
    for (;;) {
        SbbsLock Lock = TryTake(File, Kind, Start, Length);
        if (Lock.Held()) {
            return Lock;
        }
        // Tested after the try, so a WaitMs of 0 still makes one attempt.
        if (ClockSteadyMs() >= Until) {
            // The wait is rounded up to whole seconds: 1500 ms gives (1500 + 999) / 1000 = 2.
            RunError(DosLockViolation, What + " stayed locked by another program for " +
                                           std::to_string((WaitMs + 999) / 1000) +
                                           " s; nothing was written");
        }
        DelayMs(RetryMs);
    }
}
