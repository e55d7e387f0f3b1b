#pragma once
// The node lock: one exclusive lock shared by every door process that works
// on the same board, so that two nodes never interleave their changes to the
// shared files. It is a flock on the board's QUORIX.LCK in DataDir, created
// when absent and never removed; the kernel drops it when a process ends,
// so a node that was killed leaves no stale lock behind. A process holds it
// at most once at a time (store/board_lock.h takes it): a second hold is the
// run-time error stop (33). The lock file is never reached through a link.
#include <cstdint>
#include <string_view>

// The lock file's name in DataDir.
inline constexpr std::string_view NodeLockFileName = "QUORIX.LCK";
// How long a node waits for the lock before it stops with the run-time
// error stop (DosLockViolation) naming the lock file.
inline constexpr int NodeLockWaitMs = 30000;

// Takes the lock on the file at Path, waiting at most WaitMs; releases it
// when destroyed.
class NodeLock {
  public:
    NodeLock(std::string_view Path, int WaitMs);
    ~NodeLock();
    NodeLock(const NodeLock&) = delete;
    NodeLock& operator=(const NodeLock&) = delete;
};

// In a process made from this one that closed the descriptors it was
// given: the lock file is opened afresh at the next hold. (A copied
// descriptor would share this process's flock rather than wait for it.)
void NodeLockForget();

// The lock is held by this process now.
bool NodeLockHeld();
// The longest time one acquisition has waited in this run, in microseconds.
std::int64_t NodeLockLongestWaitUs();
