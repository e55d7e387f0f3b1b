#pragma once
// Synchronet's own locks, as its programs take them on Linux: open file
// description (OFD) fcntl locks, never waited for in the kernel but tried
// again until a time limit. A user's record in user.tab is locked on its
// 1000 bytes (a write lock by a writer, a read lock by a reader); name.dat
// whole-file (shared by a reader, exclusive by a writer); a node's record in
// node.dab on its 15 bytes. flock() does not exclude them.
#include <cstdint>
#include <string>

#include "platform/os/files.h"

// How long the door tries for one of Synchronet's locks before it stops
// with nothing written (QUORIX_HOST_LOCK_SECONDS may say less or more).
inline constexpr int SbbsLockWaitMs = 10000;

enum class SbbsLockKind { Read, Write };

// One lock held on a range of an open file; given back when it goes.
class SbbsLock {
  public:
    SbbsLock() = default;
    SbbsLock(SbbsLock&& Other) noexcept;
    SbbsLock& operator=(SbbsLock&& Other) noexcept;
    SbbsLock(const SbbsLock&) = delete;
    SbbsLock& operator=(const SbbsLock&) = delete;
    ~SbbsLock();

    // Takes the lock on Length bytes from Start (0: to the end, the whole
    // file) of File, trying again every 25 ms for up to WaitMs. A lock
    // not had by then stops the door with error 33 naming What; any other
    // failure with the error of a failed read.
    static SbbsLock Take(const PlatformFile& File, SbbsLockKind Kind, std::uint64_t Start,
                         std::uint64_t Length, int WaitMs, const std::string& What);
    // The lock at once, or none (Held() false) when another holds it.
    static SbbsLock TryTake(const PlatformFile& File, SbbsLockKind Kind, std::uint64_t Start,
                            std::uint64_t Length);
    bool Held() const { return Fd >= 0; }
    void Release();

  private:
    int Fd = -1;
    std::uint64_t Start = 0, Length = 0;
};
