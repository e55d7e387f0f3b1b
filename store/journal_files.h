#pragma once
// What the journal does on disk, for the group that writes one and the
// recovery that finishes one: where a board's journal lives and which files
// it may change, a file's identity, an entry made, and whether a list of
// entries can be made as it stands.
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "store/journal_format.h"

// A board's journal: QUORIX.JNL beside the lock file in DataDir, and the
// directories whose files it may change (the board's DataDir, KeepDir and
// HostDataDir) as disk paths from the root with their links resolved, each
// ending in "/".
struct JournalPlace {
    std::string Dir; // DataDir as the configuration names it
    std::vector<std::string> BoardDirs;
    // How long a host's own lock is tried for before the door stops.
    int HostLockWaitMs = 0;
};
// The place for DataDir and the directories a journal may change; each is
// taken from the root as it is now.
JournalPlace JournalPlaceOf(std::string_view DataDir, const std::vector<std::string>& Dirs);
std::string JournalPath(const JournalPlace& Place);

// A journal outlives the run's current directory: its paths are from the
// root.
std::string JournalAbsolute(std::string Path);
// Paths compared as DOS compares names.
bool JournalSamePath(std::string_view A, std::string_view B);

struct JournalIdentity {
    bool Found = false;
    std::uint64_t Device = 0, Inode = 0, Size = 0;
};
JournalIdentity JournalIdentityOf(int Fd);
// A regular file's at Path; not Found for anything else.
JournalIdentity JournalIdentityAt(const std::string& Path);

// The bytes that go before a line so that it starts a line of its own, after
// a file whose last byte is LastByte ("" for an empty file).
std::string JournalLineStart(std::string_view LastByte);
std::string JournalLastByteOf(const std::string& Disk);
// Appends Bytes to the file at Disk, created when absent.
void JournalAppendNow(const std::string& Disk, std::string_view Bytes);

// Makes the change an entry names; with the host's locks the group's
// entries hold (store/journal_kinds.h), taken before the first change.
struct JournalHolds;
void JournalMakeEntry(const JournalEntry& Entry);
void JournalMakeEntry(const JournalEntry& Entry, JournalHolds& Holds);
void JournalTakeHolds(const std::vector<JournalEntry>& Entries, const JournalPlace& Place,
                      JournalHolds& Holds);
// The entry's kind takes a host's own locks for it.
bool JournalHoldsLocks(const JournalEntry& Entry);
// Makes each change of Entries with Make, an ENiGMA½ user's first: the one
// that may have to wait for another writer, or stop on it, comes before the
// log line that tells of the decision.
void JournalMakeEntries(
    const std::vector<JournalEntry>& Entries,
    const std::function<void(const JournalEntry&)>& Make = [](const JournalEntry& E) {
        JournalMakeEntry(E);
    });
// Waits until the changes of Entries are on the disk: every file written or
// appended to synced, and the directory of every append (which may have
// made its file), move (both) and erasure. The journal is erased only after
// this, so a power cut never leaves a change it promised unmade.
void JournalSyncEntries(const std::vector<JournalEntry>& Entries);

// Why the entries cannot be made as they stand, or "": a path that is a
// symbolic link among the reasons. Inside: every path must also lie in one
// of the place's directories, compared exactly.
enum class JournalBoardCheck { Inside, Anywhere };
std::string JournalUnusable(const std::vector<JournalEntry>& Entries, const JournalPlace& Place,
                            JournalBoardCheck Check);
