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

#include "platform/files.h"

inline constexpr std::size_t HostUserSize = 1567;   // USERS.DAT
inline constexpr std::size_t HostIndexSize = 90;    // USERS.IDX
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

struct HostIndexRecord {
    std::array<std::uint8_t, HostIndexSize> Image{};
    std::string Name{}; // offset 0, string[36]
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
    std::uint16_t LongSetting = 0;   // 41
    bool MergeOptions = false;       // 45: 0 false, any other value true
    std::string NewText8{};          // 46, string[8]
};

struct HostStringRecord {
    std::array<std::uint8_t, HostStringSize> Image{};
};

// Decoding takes the record's bytes (HostUserSize / HostIndexSize of them).
// Encoding writes the named fields back onto Image: integers and sets always,
// a string only when it differs from what Image holds now.
HostUserRecord HostUserDecode(const std::uint8_t* Bytes);
void HostUserEncode(HostUserRecord& Record);
// Sets Text8 and writes it onto Image at once, length byte included, also
// when its first characters already read the same: a profile that sets it
// leaves no oversized length byte behind.
void HostUserSetText8(HostUserRecord& Record, std::string_view Text8);
HostIndexRecord HostIndexDecode(const std::uint8_t* Bytes);
void HostIndexEncode(HostIndexRecord& Record);

// Zeroed records, for building host files.
HostUserRecord HostUserNew();
HostIndexRecord HostIndexNew();
HostSystemRecord HostSystemNew();
HostStringRecord HostStringNew();

// Marks an index entry deleted: bytes 44 and 89 become 1.
void HostIndexMarkDeleted(HostIndexRecord& Record);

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

// One whole record per call, at Number x record size. A read past the last
// record is the read-past-end stop (100). The writers encode first.
HostUserRecord HostReadUser(const PlatformFile& File, std::uint32_t Number);
void HostWriteUser(const PlatformFile& File, std::uint32_t Number, HostUserRecord& Record);
HostIndexRecord HostReadIndex(const PlatformFile& File, std::uint32_t Number);
void HostWriteIndex(const PlatformFile& File, std::uint32_t Number, HostIndexRecord& Record);

// Open the file, read record 0, close it. A missing file stops with its DOS
// number; a file shorter than one record is the read-past-end stop (100).
HostSystemRecord HostReadSystemFile(std::string_view Path);
HostStringRecord HostReadStringFile(std::string_view Path);
// Create (or empty) the file and write Record as its only record.
void HostWriteSystemFile(std::string_view Path, const HostSystemRecord& Record);
void HostWriteStringFile(std::string_view Path, const HostStringRecord& Record);
