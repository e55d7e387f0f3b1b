#pragma once
// A transaction on the board, around every group of file operations that
// belong together: the node lock (store/node_lock.h), the group of changes
// the journal makes when it is committed (store/write_journal.h), and
// DESQview's critical region when DESQview is present. Taking it first
// finishes what a run that ended inside one left unfinished. The commit is
// explicit: a transaction that ends without it - an early return, a stop by
// exit or by exception - makes none of its planned changes; one that plans
// none (it only reads, or makes a file at once) needs none. Nothing inside
// one waits for the caller or writes to his line; one process holds one at
// a time, and the store's operations that need one take it as their first
// argument.
#include <cstdint>
#include <optional>
#include <string_view>

#include "platform/os/files.h"
#include "store/board.h"
#include "store/journal_recovery.h"
#include "store/node_lock.h"
#include "store/write_journal.h"

// DESQview's critical region alone, for the files read before there is a
// board to lock (the configuration); nothing when DESQview is absent.
class CriticalRegion {
  public:
    CriticalRegion();
    ~CriticalRegion();
    CriticalRegion(const CriticalRegion&) = delete;
    CriticalRegion& operator=(const CriticalRegion&) = delete;
};

class BoardLock {
  public:
    // Takes the board's lock (waiting at most its LockWaitMs), applies a
    // journal left behind unless Recovery says to leave it, opens a group
    // and enters DESQview's region.
    explicit BoardLock(const Board& Board, JournalRecovery Recovery = JournalRecovery::Apply);
    ~BoardLock();
    BoardLock(const BoardLock&) = delete;
    BoardLock& operator=(const BoardLock&) = delete;

    // Makes the group's changes; nothing may be planned after it.
    void Commit();

    const Board& Files() const { return Of; }
    JournalGroup& Changes();

  private:
    const Board& Of;
    NodeLock Lock;
    std::optional<CriticalRegion> Region;
    JournalGroup Group;
    bool Committed = false;
};

// A board file open under a lock: what it reads and writes goes through the
// lock's group.
struct BoardFile {
    PlatformFile File;
    JournalGroup* Changes = nullptr;
};
BoardFile BoardOpen(BoardLock& Lock, std::string_view Path, FileMode Mode);
// Creates the file (or empties it) at once, open for reading and writing.
BoardFile BoardCreate(BoardLock& Lock, std::string_view Path);
void BoardReadAt(const BoardFile& File, std::uint64_t Offset, std::uint8_t* Data, std::size_t Size);
void BoardWriteAt(const BoardFile& File, std::uint64_t Offset, const std::uint8_t* Data,
                  std::size_t Size);
std::uint64_t BoardFileSize(const BoardFile& File);
void BoardClose(BoardFile& File);
