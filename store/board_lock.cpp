#include "store/board_lock.h"

#include "platform/os/run_error.h"
#include "platform/pc/desqview.h"
#include "store/activity_log.h"

CriticalRegion::CriticalRegion() {
    if (DvPresent) {
        BeginCritical();
    }
}

CriticalRegion::~CriticalRegion() {
    if (DvPresent) {
        EndCritical();
    }
}

BoardLock::BoardLock(const Board& Board, JournalRecovery Recovery)
    : Of(Board), Lock(Board.LockFile, Board.LockWaitMs) {
    // What a run that ended inside its transaction left unfinished is
    // finished before this one reads anything.
    if (Recovery == JournalRecovery::Apply) {
        JournalRecover(Of.Journal,
                       [this](std::string_view Message) { WriteJournalReport(Of, Message); });
    }
    Region.emplace();
}

BoardLock::~BoardLock() {
    // The region is left and the lock dropped; a group not committed goes
    // with the object, unmade.
    Region.reset();
}

void BoardLock::Commit() {
    if (Committed) {
        RunError(DosAccessDenied, "the node lock's changes committed twice in one hold");
    }
    Group.Commit(Of.Journal);
    Committed = true;
}

JournalGroup& BoardLock::Changes() {
    // A change planned after the commit would be dropped unseen.
    if (Committed) {
        RunError(DosAccessDenied, "a change planned after the node lock's changes were made");
    }
    return Group;
}

BoardFile BoardOpen(BoardLock& Lock, std::string_view Path, FileMode Mode) {
    return {FileOpen(Path, Mode), &Lock.Changes()};
}

BoardFile BoardCreate(BoardLock& Lock, std::string_view Path) {
    return {FileCreate(Path), &Lock.Changes()};
}

void BoardReadAt(const BoardFile& File, std::uint64_t Offset, std::uint8_t* Data,
                 std::size_t Size) {
    File.Changes->ReadAt(File.File, Offset, Data, Size);
}

void BoardWriteAt(const BoardFile& File, std::uint64_t Offset, const std::uint8_t* Data,
                  std::size_t Size) {
    File.Changes->WriteAt(File.File, Offset, Data, Size);
}

std::uint64_t BoardFileSize(const BoardFile& File) {
    return File.Changes->FileSize(File.File);
}

void BoardClose(BoardFile& File) {
    FileClose(File.File);
}
