#pragma once
// The node lock: one exclusive lock shared by every door process that works
// on the same DataDir, so that two nodes never interleave their changes to
// the shared files. It is a flock on QUORIX.LCK in DataDir, created when
// absent and never removed; the kernel drops it when a process ends, so a
// node that was killed leaves no stale lock behind.
#include <cstdint>
#include <string>
#include <string_view>

// The lock file's name in DataDir.
inline constexpr std::string_view NodeLockFileName = "QUORIX.LCK";

// How long a node waits for the lock before it stops with the run-time
// error stop (DosLockViolation) naming the lock file. Tests shorten it.
extern int NodeLockWaitMs;

// The directory whose lock later acquisitions take. Until it is set (before
// the configuration is loaded) acquisitions only count.
void NodeLockUseDir(std::string_view DataDir);
// No directory: acquisitions only count again (while a configuration loads).
void NodeLockForgetDir();

// Nesting: only the outermost acquisition takes the lock and only the
// matching release drops it.
void NodeLockAcquire();
void NodeLockRelease();

// The directory set by NodeLockUseDir ("" when none).
std::string NodeLockDir();
// The lock is held by this process now.
bool NodeLockHeld();
// The longest time one acquisition has waited in this run, in microseconds.
std::int64_t NodeLockLongestWaitUs();
