#pragma once
// The NUV file's rollback journal, QUORIX.JNL in DataDir. Before the door
// writes to the NUV file it saves the file's length and the bytes the write
// will cover; once the write is done it erases the journal. A run that
// stopped or was killed in between leaves the journal behind, and the next
// run that holds the node lock puts the file back as it stood before that
// write, so a record is never left half old and half new, and an append cut
// short leaves no partial record behind.
#include <cstddef>
#include <cstdint>
#include <string>

#include "platform/files.h"

inline constexpr const char* NuvJournalName = "QUORIX.JNL";

// DataDir + "QUORIX.JNL".
std::string NuvJournalPath();

// The journal's bytes for a write of Size bytes at Offset into a file of
// Length bytes whose bytes from Offset on (as many as the write covers
// below Length) are Old.
std::string NuvJournalImage(std::uint64_t Length, std::uint64_t Offset, std::string_view Old);

// What a journal's bytes say; Complete is false for a journal cut short,
// which was being written when the run ended, before the NUV file was
// touched.
struct NuvJournalEntry {
    bool Complete = false;
    std::uint64_t Length = 0;
    std::uint64_t Offset = 0;
    std::string Old{};
};
NuvJournalEntry NuvJournalParse(std::string_view Bytes);

// Saves what the write of Size bytes at Offset into Nuv will change.
void NuvJournalBegin(const PlatformFile& Nuv, std::uint64_t Offset, std::size_t Size);
// The write is done: the journal goes.
void NuvJournalEnd();
// Called with the node lock held before the NUV file is opened: a journal
// left behind is applied (the old bytes written back, the file cut to its
// old length) and erased. Nothing happens when there is none.
void NuvJournalRecover();
