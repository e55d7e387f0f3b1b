#pragma once
// A journal's entries and its bytes on disk, and what recovery makes of one
// entry given what the file holds now: no file is touched here.
//
// QUORIX.JNL is "QXJ3", the number of entries, each entry, a checksum over
// everything before it and "QXJ$"; every number 8 bytes little-endian,
// every text its length and its bytes.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

inline constexpr std::string_view JournalFileName = "QUORIX.JNL";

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
