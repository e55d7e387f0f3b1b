#pragma once
// The rollback journal of one hold of the node lock: QUORIX.JNL beside the
// lock file in DataDir. Before a journalled write changes a record, the
// file's length and the bytes the write will cover go into the journal; when
// the outermost bracket ends (platform/critical.h) the journal is erased. A
// run that stopped or was killed inside a bracket leaves it behind, and the
// next run to take the lock puts every file it names back as it stood when
// that bracket began: no record is left half old and half new, no append cut
// short leaves a partial record, and the group of changes that belong
// together (a vote, its validation in USERS.DAT, the NUV record) is either
// all there or can be made again from the start.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/files.h"

inline constexpr std::string_view JournalFileName = "QUORIX.JNL";

// Writes Size bytes at Offset as FileWriteAt does; while the node lock is
// held, what they replace is saved in the journal first.
void JournalWriteAt(const PlatformFile& File, std::uint64_t Offset, const std::uint8_t* Data,
                    std::size_t Size);

// Called by the bracket when it has taken the lock: applies a journal left
// behind, newest entry first, and erases it.
void JournalRecover();
// Called by the bracket before it drops the lock: the changes stand.
void JournalCommit();

// One entry: the file (its path on disk from the root), its length before
// the write and the bytes from Offset on that the write covered below that
// length.
struct JournalEntry {
    std::string Path{};
    std::uint64_t Length = 0;
    std::uint64_t Offset = 0;
    std::string Old{};
};
std::string JournalEntryBytes(const JournalEntry& Entry);
// The whole entries of a journal's bytes, in the order written; an entry cut
// short was being written when the run ended, before its file was touched,
// and ends the list.
std::vector<JournalEntry> JournalParse(std::string_view Bytes);
