#pragma once
// The journal of one hold of the node lock: QUORIX.JNL beside the lock file
// in DataDir. Inside the outermost bracket (store/critical.h) the changes
// of a group — record writes, answer files moved or erased, lines appended
// to the log and the blacklist — are only planned; reads through the journal
// see them. When the bracket ends, the whole group goes into the journal
// (every entry with its file's identity and size, the bytes it replaces and
// the bytes it writes, a checksum over all of it), and only then are the
// changes made, in order; the journal is erased after the last.
//
// A run that stopped or was killed between leaves the journal behind, and
// the next run to take the lock finishes the group instead of undoing it:
// each change found made is left, one found not made (or a record write cut
// short) is made, and a record that holds anything else — the host or the
// sysop changed it since — is left alone and named in the report. A journal
// that names another file than the one now at its path, a file outside the
// board's directories, a file the door cannot write, or that is torn or not
// a journal at all is never applied: it is moved aside as QUORIX.BAD (then
// QUORIX.BA1, ...) and reported. Recovery never cuts or lengthens a file a
// write did not lengthen itself.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/os/files.h"

inline constexpr std::string_view JournalFileName = "QUORIX.JNL";

// The directories whose files a journal may change (the board's DataDir,
// KeepDir and HostDataDir), set with the node lock's directory.
void JournalUseDirs(std::vector<std::string> Dirs);

// Where recovery's reports go (the log and the local screen); nothing until
// one is set.
using JournalReportFn = void (*)(std::string_view Message);
void JournalSetReport(JournalReportFn Report);

// Whether the next run's first lock applies a journal left behind. A
// read-only tool leaves it for the door.
enum class JournalRecovery { Apply, Leave };
void JournalSetRecovery(JournalRecovery Recovery);
// A journal waits to be applied.
bool JournalPending();

// Writes Size bytes at Offset. Inside a bracket the write joins the group
// (only the bytes that differ from what the file holds, with the group's
// earlier writes, are planned); outside one it is made at once.
void JournalWriteAt(const PlatformFile& File, std::uint64_t Offset, const std::uint8_t* Data,
                    std::size_t Size);
// Reads as FileReadAt does, with the group's planned writes in place.
void JournalReadAt(const PlatformFile& File, std::uint64_t Offset, std::uint8_t* Data,
                   std::size_t Size);
// The file's size with the group's planned writes.
std::uint64_t JournalFileSize(const PlatformFile& File);
// Appends Line and a CR LF to the text file at Path (created when absent),
// after a CR LF of its own when the file does not end in one.
void JournalAppendLine(std::string_view Path, std::string_view Line);
// Moves a file to a name that is free; erases a file.
void JournalMove(std::string_view From, std::string_view To);
void JournalErase(std::string_view Path);
// Path names a regular file, with the group's moves, erasures and appends.
bool JournalFileExists(std::string_view Path);

// Called by the bracket: after it has taken the lock, applies a journal left
// behind and opens a group; before it drops the lock, makes the group's
// changes; when the program stops inside it, drops the group unmade.
void JournalRecover();
void JournalOpenGroup();
void JournalCommit();
void JournalDiscard();

// One entry of a journal.
enum class JournalKind : std::uint8_t { Write = 'W', Append = 'A', Move = 'M', Erase = 'E' };
struct JournalEntry {
    JournalKind Kind = JournalKind::Write;
    std::string Path{};   // disk path from the root; the source of a move
    std::string Target{}; // a move's new name
    // Write: the file's identity and size when the group was planned.
    std::uint64_t Device = 0, Inode = 0, Size = 0;
    // Write: where, what is there now (shorter where the write lengthens
    // the file) and what goes there. Append: Offset is the file's size
    // before, New the bytes appended.
    std::uint64_t Offset = 0;
    std::string Old{}, New{};
};
// A whole journal's bytes, and the entries back; false for a journal torn,
// foreign or damaged (its checksum).
std::string JournalBytes(const std::vector<JournalEntry>& Entries);
bool JournalParse(std::string_view Bytes, std::vector<JournalEntry>& Entries);

// What recovery finds of one entry on disk.
enum class JournalState {
    Done,    // the change is there
    Undone,  // the change is not there (or was cut short): make it
    Changed, // something else is there: leave it
};
// A write: the bytes now at its offset (up to New's length, shorter where
// the file ends) and the file's size.
JournalState JournalWriteState(const JournalEntry& Entry, std::string_view Now,
                               std::uint64_t SizeNow);
// An append: the file's bytes from the recorded size on, and whether the
// file ends with the line.
JournalState JournalAppendState(const JournalEntry& Entry, std::string_view FromOffset,
                                bool EndsWithLine);
