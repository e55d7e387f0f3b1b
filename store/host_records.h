#pragma once
// The records of the host BBS's data files at the fields the door uses:
// USERS.DAT, USERS.IDX, RENEGADE.DAT and STRING.DAT. Each record keeps its
// whole byte image, so every byte the door does not name survives a rewrite.
// Records are numbered from 0.
#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "store/board_lock.h"

inline constexpr std::size_t HostUserSize = 1567;   // USERS.DAT
inline constexpr std::size_t HostIndexSize = 45;    // one USERS.IDX entry
inline constexpr std::size_t HostSystemSize = 9471; // RENEGADE.DAT
inline constexpr std::size_t HostStringSize = 4166; // STRING.DAT
inline constexpr std::size_t ProfileSize = 55;      // one validation profile
// User names are string[36]; a length byte above 36 is taken as 36.
inline constexpr std::size_t HostNameMax = 36;
inline constexpr std::size_t HostText8Max = 8;
// The host's pause prompt has no stated field size; it is read as a text of
// at most 255 characters. The yes/no question sits so close to the end of the
// record that its field can hold at most 80.
inline constexpr std::size_t HostPausePromptMax = 255;
inline constexpr std::size_t HostContinuePromptMax = 80;

// Sets as the host stores them. OptionSet holds elements 0..23: element e is
// bit (e mod 8) of byte (e div 8). LetterSet holds character codes 64..95:
// code c is bit (c mod 8) of byte (c div 8 - 8).
using HostOptionSet = std::array<std::uint8_t, 3>;
using HostLetterSet = std::array<std::uint8_t, 4>;

// StatusSet bit of a deleted user.
inline constexpr std::uint16_t HostStatusDeleted = 2;

struct HostUserRecord {
    std::array<std::uint8_t, HostUserSize> Image{};
    std::string Name{};             // offset 0, string[36]
    std::string Text8{};            // offset 352, string[8]
    HostOptionSet OptionSet{};      // offset 370
    std::uint16_t StatusSet = 0;    // offset 373
    HostLetterSet LetterSet{};      // offset 375
    std::int16_t ShortTotal = 0;    // offset 421
    std::uint8_t SecurityLevel = 0; // offset 451
    std::uint8_t SecondLevel = 0;   // offset 452
    std::int32_t LongTotal = 0;     // offset 1551
    std::int32_t LongValue = 0;     // offset 1559
};

// One entry of USERS.IDX, the host's name index: one entry per name, the
// user's handle or his real name, in upper case, with the user's record
// number in USERS.DAT. The entries form a binary search tree on the name
// whose root is entry 0; Left and Right are entry numbers, HostIndexNone for
// no subtree. A user has two entries, not necessarily next to each other.
inline constexpr std::int16_t HostIndexNone = -1;

struct HostIndexRecord {
    std::array<std::uint8_t, HostIndexSize> Image{};
    std::string Name{};                 // offset 0, string[36]
    std::int16_t Number = 0;            // 37: record number in USERS.DAT, from 0
    std::int16_t Left = HostIndexNone;  // 39
    std::int16_t Right = HostIndexNone; // 41
    bool RealName = false;              // 43: the user's real name, not his handle
    bool Deleted = false;               // 44
};

struct HostSystemRecord {
    std::array<std::uint8_t, HostSystemSize> Image{};
};

// One entry of RENEGADE.DAT's validation profiles, 'A'..'Z'.
struct ValidationProfile {
    std::uint8_t NewLevel = 0;       // entry offset 26
    std::uint8_t NewSecondLevel = 0; // 27
    HostLetterSet NewLetterSet{};    // 28
    HostOptionSet NewOptionSet{};    // 32
    std::int16_t ShortAddend = 0;    // 35
    std::int32_t LongAddend = 0;     // 37
    std::uint16_t LongSetting = 0;   // 41: days until the account expires, 0 never
    bool SoftLetters = false;        // 44: the letters added, not put in place
    bool MergeOptions = false;       // 45: 0 false, any other value true
    std::string NewText8{};          // 46, string[8]
};

struct HostStringRecord {
    std::array<std::uint8_t, HostStringSize> Image{};
};

// Decoding takes the record's bytes (HostUserSize / HostIndexSize of them).
// Encoding writes the named fields back onto Image: integers and sets always,
// a string only when it differs from what Image holds now, a flag only when
// its truth differs.
HostUserRecord HostUserDecode(const std::uint8_t* Bytes);
// The two fields a pass over the users' standings reads, straight from a
// record's bytes.
std::uint8_t HostUserSecurityLevelOf(const std::uint8_t* Bytes);
std::uint16_t HostUserStatusSetOf(const std::uint8_t* Bytes);
void HostUserEncode(HostUserRecord& Record);
// Sets Text8 and writes it onto Image at once, length byte included, also
// when its first characters already read the same: a profile that sets it
// leaves no oversized length byte behind.
void HostUserSetText8(HostUserRecord& Record, std::string_view Text8);
HostIndexRecord HostIndexDecode(const std::uint8_t* Bytes);
void HostIndexEncode(HostIndexRecord& Record);

// Zeroed records, for building host files; an index entry's links are
// HostIndexNone.
HostUserRecord HostUserNew();
HostIndexRecord HostIndexNew();
HostSystemRecord HostSystemNew();
HostStringRecord HostStringNew();

// Why the Size bytes of a USERS.IDX are not an index of this layout, or ""
// when they are one: the size a whole number of entries, and in every entry
// a name length byte of at most 36 and RealName and Deleted bytes of 0 or 1.
// A file that fails is another host version's, whose entries the door must
// not write.
std::string HostIndexFault(const std::uint8_t* Bytes, std::size_t Size);
// Why the Size bytes of a USERS.DAT are not a user file of this layout, or
// "" when they are one: a whole number of records, or at least one whole
// record followed by part of one - a record the host is appending as the
// door reads - whose whole records each have a name length byte of at most
// 36 and a Text8 length byte of at most 8, and whose part of a record starts
// with a name length byte of at most 36. The text starts "not a whole
// number of 1567-byte records".
std::string HostUsersFault(const std::uint8_t* Bytes, std::size_t Size);
// Whether Entry is one of the names of the user at record UserNumber of
// USERS.DAT.
bool HostIndexIsOf(const HostIndexRecord& Entry, std::uint32_t UserNumber);

// The profile for Letter, an entry of 55 bytes at 3456 + 55 x (character
// code). The caller checks that Letter lies in 'A'..'Z'; any other letter
// is the range stop (201) here too, as it has no entry.
ValidationProfile HostProfileOf(const HostSystemRecord& Record, char Letter);
// Writes Profile's fields into the entry for Letter; the entry's other bytes
// stay as they were.
void HostProfilePut(HostSystemRecord& Record, char Letter, const ValidationProfile& Profile);

// STRING.DAT's pause prompt (offset 730) and yes/no question (offset 4085).
std::string HostStringPausePrompt(const HostStringRecord& Record);
std::string HostStringContinuePrompt(const HostStringRecord& Record);
void HostStringSetPausePrompt(HostStringRecord& Record, std::string_view Text);
void HostStringSetContinuePrompt(HostStringRecord& Record, std::string_view Text);

// One whole record per call, at Number x record size, through the group of
// the lock the file was opened under. A read past the last record is the
// read-past-end stop (100). The writers encode first.
HostUserRecord HostReadUser(const BoardFile& File, std::uint32_t Number);
void HostWriteUser(const BoardFile& File, std::uint32_t Number, HostUserRecord& Record);
// An index entry as it stands on disk.
HostIndexRecord HostReadIndex(const BoardFile& File, std::uint32_t Number);
void HostWriteIndex(const BoardFile& File, std::uint32_t Number, HostIndexRecord& Record);
// Sets the Deleted byte of index entry Number to 1 and writes that byte
// alone: the entry's name, number, links and RealName are never rewritten.
void HostWriteIndexDeleted(const BoardFile& File, std::uint32_t Number);

// Open the file, read record 0, close it. A missing file stops with its DOS
// number; a file shorter than one record is the read-past-end stop (100).
HostSystemRecord HostReadSystemFile(std::string_view Path);
HostStringRecord HostReadStringFile(std::string_view Path);
// Create (or empty) the file and write Record as its only record.
void HostWriteSystemFile(std::string_view Path, const HostSystemRecord& Record);
void HostWriteStringFile(std::string_view Path, const HostStringRecord& Record);
