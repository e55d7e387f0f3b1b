#pragma once
// Synchronet's user base at the bytes, apart from any file: a user.tab
// record and its fields, the 26-column flag sets, the dates and numbers in
// its fields, name.dat's slots and how Synchronet matches a name, node.dab's
// node records, and what a quick-validation or a deletion makes of a user's
// fields.
//
// user.tab: record N (from 1) at (N-1)*1000, 999 bytes of fields each ended
// by a TAB in a fixed order, TAB padding, then LF. name.dat: slot N at
// (N-1)*27, the alias padded with ETX (0x03), then CR LF. node.dab: 15
// bytes a node, little-endian.
#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

inline constexpr std::size_t SbbsRecordSize = 1000;
inline constexpr std::size_t SbbsRecordText = 999; // before the LF
inline constexpr std::size_t SbbsFieldCount = 68;
inline constexpr std::size_t SbbsSlotSize = 27;
inline constexpr std::size_t SbbsAliasMax = 25;
inline constexpr std::size_t SbbsNodeSize = 15;
inline constexpr std::size_t SbbsFlagColumns = 26;

// The fields the door reads or changes, by their place in the record.
enum SbbsField : std::size_t {
    SbbsAlias = 1,
    SbbsMisc = 16,
    SbbsLevel = 49,
    SbbsFlags1 = 50, // to SbbsFlags1 + 3
    SbbsExempt = 54,
    SbbsRest = 55,
    SbbsCredits = 56,
    SbbsExpire = 60,
    SbbsDelDate = 64,
};

// MISC bits.
inline constexpr std::uint32_t SbbsMiscDeleted = 0x01;
inline constexpr std::uint32_t SbbsMiscInactive = 0x40;

// Node status values and the flag that makes a node read its user again.
inline constexpr std::uint8_t SbbsNodeInUse = 3;
inline constexpr std::uint8_t SbbsNodeQuiet = 4;
inline constexpr std::uint16_t SbbsNodeUserData = 0x40;

// One user.tab record: its 68 fields, and the bytes after the 68th field's
// TAB (the padding, or fields of a later version) kept as they are.
struct SbbsRecord {
    std::vector<std::string> Fields;
    std::string Tail;
};

// Why these 1000 bytes are not a record as Synchronet writes them (not 999
// bytes and an LF, fewer than 68 TAB-ended fields, a NUL or LF inside), or
// "".
std::string SbbsRecordFault(std::string_view Bytes);
// The record in Bytes (checked as above); false when it is not one.
bool SbbsDecode(std::string_view Bytes, SbbsRecord& Record);
// The record's 1000 bytes: every field TAB-ended, the tail, TAB padding to
// 999 bytes and an LF; the padding given up where fields grew. Null when
// the fields no longer fit.
std::optional<std::string> SbbsEncode(const SbbsRecord& Record);

// A flag set as user.tab holds it: the letter of bit B (A for bit 0) in
// column B, a space in the others. Read back from any letters in any order.
std::string SbbsFlagsText(std::uint32_t Flags);
std::uint32_t SbbsFlagsValue(std::string_view Text);

// A time as user.tab holds it, YYYYMMDDThhmmssZ in UTC; 0 is "". A text
// that is not one reads as 0.
std::string SbbsDateText(std::int64_t Time);
std::int64_t SbbsDateValue(std::string_view Text);

// Numbers of a field: decimal (LEVEL, credits), lower-case hex (MISC). A
// field that is not one reads as 0.
std::uint64_t SbbsDecimalValue(std::string_view Text);
std::uint32_t SbbsHexValue(std::string_view Text);
std::string SbbsHexText(std::uint32_t Value);

// A name as Synchronet compares it: letters and digits only, in lower case,
// up to an "@".
std::string SbbsNameKey(std::string_view Name);
bool SbbsNamesMatch(std::string_view A, std::string_view B);

// name.dat: the 27 bytes of a slot for Alias (at most 25 characters; ""
// for a blank slot), and the alias a slot holds ("" for a blank one).
std::string SbbsSlotBytes(std::string_view Alias);
std::string SbbsSlotAlias(std::string_view Slot);
// Why a name.dat of Size bytes is not one of whole slots, or "".
std::string SbbsNameFileFault(std::uint64_t Size);
// Why a user.tab of Size bytes is not one of whole records, or "".
std::string SbbsUserFileFault(std::uint64_t Size);
// Why a node.dab of Size bytes is not one of whole node records, or "".
std::string SbbsNodeFileFault(std::uint64_t Size);

// One node of node.dab.
struct SbbsNode {
    std::uint8_t Status = 0, Errors = 0, Action = 0;
    std::uint16_t UserOn = 0, Connection = 0, Misc = 0, Aux = 0;
    std::uint32_t ExtAux = 0;
};
SbbsNode SbbsNodeDecode(const std::uint8_t* Bytes);
void SbbsNodeEncode(const SbbsNode& Node, std::uint8_t* Bytes);
// The node that shows user Number online (INUSE or QUIET) and must be told
// to read him again: the first of them, as Synchronet flags it; -1 for
// none. Bytes is node.dab whole.
int SbbsNodeOfUser(std::string_view Bytes, std::uint32_t Number);

// A quick-validation set of main.ini's [valset:N].
struct SbbsValSet {
    int Level = 0;
    std::array<std::uint32_t, 4> Flags{};
    std::uint32_t Exempt = 0, Rest = 0;
    std::uint64_t Credits = 0;
    int ExpireDays = 0;
    bool operator==(const SbbsValSet&) const = default;
};

// A change of one user as the door plans it: the quick-validation with a
// set, or the deletion, at Now.
struct SbbsChange {
    enum Kind { Validate, Remove } What = Validate;
    SbbsValSet Set{};
    std::int64_t Now = 0;
    bool operator==(const SbbsChange&) const = default;
};
// The fields a change reads and writes, in order.
const std::vector<std::size_t>& SbbsChangedFields(SbbsChange::Kind What);
// The change made to Record's fields, as Synchronet's user editor makes a
// quick-validation (level, flags, exemptions and restrictions replaced,
// credits added, a past or unset expiry made Now + days, a running one
// extended by days, when the set's days are not 0) and as its del_user
// deletes (MISC's DELETED bit, DELDATE Now; a user deleted already is left
// as he is). Every other field as it was.
void SbbsApply(const SbbsChange& Change, SbbsRecord& Record);
// The change as the journal keeps it, and back (false for a text the door
// never writes).
std::string SbbsChangeText(const SbbsChange& Change);
bool SbbsChangeFrom(std::string_view Text, SbbsChange& Change);
// The fields a change reads, as they stand in Record, joined by TABs.
std::string SbbsFieldsText(SbbsChange::Kind What, const SbbsRecord& Record);
