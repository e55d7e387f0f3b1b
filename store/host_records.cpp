/*
 * Turns the host's fixed-size records into structs and back, and reads and writes them by record
 * number. A decoded record keeps a copy of its raw bytes in Image; encoding lays the named fields
 * over that copy, so bytes that no field names go back to disk as they came. A field changed in
 * memory reaches the disk only once it is encoded, which HostWriteUser and HostWriteIndex do
 * themselves. The system and string records stay as images, and their profiles and prompts are
 * picked out or put in on request.
 */
#include "store/host_records.h"

#include <algorithm>

#include "platform/os/run_error.h"
#include "store/record_bytes.h"

namespace {

// USERS.DAT
constexpr std::size_t UserName = 0;
constexpr std::size_t UserText8 = 352;
constexpr std::size_t UserOptionSet = 370;
constexpr std::size_t UserStatusSet = 373;
constexpr std::size_t UserLetterSet = 375;
constexpr std::size_t UserShortTotal = 421;
constexpr std::size_t UserSecurityLevel = 451;
constexpr std::size_t UserSecondLevel = 452;
constexpr std::size_t UserLongTotal = 1551;
constexpr std::size_t UserLongValue = 1559;

// USERS.IDX
constexpr std::size_t IndexName = 0;
// The name takes a length byte and 36 characters, bytes 0 to 36, so Number starts at 37. The
// assertion below ties the last field to the entry's size.
constexpr std::size_t IndexNumber = 37;
constexpr std::size_t IndexLeft = 39;
constexpr std::size_t IndexRight = 41;
constexpr std::size_t IndexRealName = 43;
constexpr std::size_t IndexDeleted = 44;
static_assert(IndexDeleted + 1 == HostIndexSize);

// RENEGADE.DAT: the profile for a letter starts at ProfileBase + 55 x code.
constexpr std::size_t ProfileBase = 3456;
// These offsets count from the start of one profile, not of the file; ProfileOffset supplies that
// start.
constexpr std::size_t ProfileNewLevel = 26;
constexpr std::size_t ProfileNewSecondLevel = 27;
constexpr std::size_t ProfileNewLetterSet = 28;
constexpr std::size_t ProfileNewOptionSet = 32;
constexpr std::size_t ProfileShortAddend = 35;
constexpr std::size_t ProfileLongAddend = 37;
constexpr std::size_t ProfileLongSetting = 41;
constexpr std::size_t ProfileSoftLetters = 44;
constexpr std::size_t ProfileMergeOptions = 45;
constexpr std::size_t ProfileNewText8 = 46;

// STRING.DAT
constexpr std::size_t StringPausePrompt = 730;
constexpr std::size_t StringContinuePrompt = 4085;

// The + 1 is the length byte in front of the text. The continue prompt ends exactly where the
// record does, so a wrong offset or size fails to compile.
static_assert(StringContinuePrompt + 1 + HostContinuePromptMax == HostStringSize);
static_assert(StringPausePrompt + 1 + HostPausePromptMax <= HostStringSize);
// 'Z' + 1 gives the end of the last profile: 3456 + 55 * 91 = 8461 bytes must lie inside the
// record.
static_assert(ProfileBase + ProfileSize * ('Z' + 1) <= HostSystemSize);

// The array's own size sets how many bytes are copied, so From must have that many left.
template <std::size_t N> void CopyOut(const std::uint8_t* From, std::array<std::uint8_t, N>& To) {
    std::copy_n(From, N, To.begin());
}

template <std::size_t N> void CopyIn(const std::array<std::uint8_t, N>& From, std::uint8_t* To) {
    std::copy_n(From.begin(), N, To);
}

// Only the letters 'A'..'Z' have an entry; any other code would reach
// outside the record, so it is the range stop however the caller got here.
std::size_t ProfileOffset(char Letter) {
    if (Letter < 'A' || Letter > 'Z') {
        RunError(DosRangeError, std::string("validation profile letter ") + Letter);
    }
    // The table is indexed by the character's code, not by its place in the alphabet: 'A' is 65,
    // so its profile starts at 3456 + 55 * 65 = 7031.
    return ProfileBase + ProfileSize * static_cast<unsigned char>(Letter);
}

template <typename Record, std::size_t Size>
Record ReadWholeRecord(const PlatformFile& File, std::uint32_t Number) {
    Record Result;
    FileReadAt(File, static_cast<std::uint64_t>(Number) * Size, Result.Image.data(), Size);
    return Result;
}

} // namespace

// Takes the byte straight from a raw record, without decoding the rest. Bytes must point at the
// record's start.
std::uint8_t HostUserSecurityLevelOf(const std::uint8_t* Bytes) {
    return Bytes[UserSecurityLevel];
}

std::uint16_t HostUserStatusSetOf(const std::uint8_t* Bytes) {
    return RecordGetU16(Bytes + UserStatusSet);
}

HostUserRecord HostUserDecode(const std::uint8_t* Bytes) {
    HostUserRecord R;
    // The whole record is copied before any field is read, so the result does not depend on the
    // caller's buffer, and HostUserEncode later has the unnamed bytes to keep.
    std::copy_n(Bytes, HostUserSize, R.Image.begin());
    const std::uint8_t* I = R.Image.data();
    R.Name = RecordGetString(I + UserName, HostNameMax);
    R.Text8 = RecordGetString(I + UserText8, HostText8Max);
    CopyOut(I + UserOptionSet, R.OptionSet);
    R.StatusSet = RecordGetU16(I + UserStatusSet);
    CopyOut(I + UserLetterSet, R.LetterSet);
    R.ShortTotal = RecordGetI16(I + UserShortTotal);
    R.SecurityLevel = I[UserSecurityLevel];
    R.SecondLevel = I[UserSecondLevel];
    R.LongTotal = RecordGetI32(I + UserLongTotal);
    R.LongValue = RecordGetI32(I + UserLongValue);
    return R;
}

// Brings Image into step with the fields. Code that writes Image out itself must call this after
// its last change to a field, or the old value is what gets written.
void HostUserEncode(HostUserRecord& R) {
    std::uint8_t* I = R.Image.data();
    RecordUpdateString(I + UserName, HostNameMax, R.Name);
    RecordUpdateString(I + UserText8, HostText8Max, R.Text8);
    CopyIn(R.OptionSet, I + UserOptionSet);
    RecordPutU16(I + UserStatusSet, R.StatusSet);
    CopyIn(R.LetterSet, I + UserLetterSet);
    RecordPutI16(I + UserShortTotal, R.ShortTotal);
    I[UserSecurityLevel] = R.SecurityLevel;
    I[UserSecondLevel] = R.SecondLevel;
    RecordPutI32(I + UserLongTotal, R.LongTotal);
    RecordPutI32(I + UserLongValue, R.LongValue);
}

HostIndexRecord HostIndexDecode(const std::uint8_t* Bytes) {
    HostIndexRecord R;
    std::copy_n(Bytes, HostIndexSize, R.Image.begin());
    const std::uint8_t* I = R.Image.data();
    R.Name = RecordGetString(I + IndexName, HostNameMax);
    R.Number = RecordGetI16(I + IndexNumber);
    R.Left = RecordGetI16(I + IndexLeft);
    R.Right = RecordGetI16(I + IndexRight);
    R.RealName = RecordGetBool(I + IndexRealName);
    R.Deleted = RecordGetBool(I + IndexDeleted);
    return R;
}

void HostIndexEncode(HostIndexRecord& R) {
    std::uint8_t* I = R.Image.data();
    RecordUpdateString(I + IndexName, HostNameMax, R.Name);
    RecordPutI16(I + IndexNumber, R.Number);
    RecordPutI16(I + IndexLeft, R.Left);
    RecordPutI16(I + IndexRight, R.Right);
    RecordUpdateBool(I + IndexRealName, R.RealName);
    RecordUpdateBool(I + IndexDeleted, R.Deleted);
}

HostUserRecord HostUserNew() {
    return HostUserRecord{};
}
HostIndexRecord HostIndexNew() {
    HostIndexRecord R;
    // Encoded at once, so that the image already holds the fields' defaults, the two links
    // included, and not just the bytes it was created with.
    HostIndexEncode(R);
    return R;
}
HostSystemRecord HostSystemNew() {
    return HostSystemRecord{};
}
HostStringRecord HostStringNew() {
    return HostStringRecord{};
}

// Looks for the first thing wrong in a whole USERS.IDX held in memory; the wording follows on from
// a file's name. An empty file passes, and the Left and Right links are not looked at.
std::string HostIndexFault(const std::uint8_t* Bytes, std::size_t Size) {
    // Checked first, so that the loop below meets whole entries only: 91 bytes would be two
    // entries and one byte over.
    if (Size % HostIndexSize != 0) {
        return "is not a whole number of " + std::to_string(HostIndexSize) + "-byte entries";
    }
    for (std::size_t Entry = 0; Entry < Size / HostIndexSize; ++Entry) {
        const std::uint8_t* E = Bytes + Entry * HostIndexSize;
        std::string Why;
        // The byte at the start of the name is its length; one above HostNameMax would run into
        // Number and the links.
        if (E[IndexName] > HostNameMax) {
            Why = "a name length of " + std::to_string(E[IndexName]);
        } else if (E[IndexRealName] > 1) {
            Why = "a RealName byte of " + std::to_string(E[IndexRealName]);
        } else if (E[IndexDeleted] > 1) {
            Why = "a Deleted byte of " + std::to_string(E[IndexDeleted]);
        }
        if (!Why.empty()) {
            // Entries counted from 1, as the sysop counts them.
            return "has " + Why + " in entry " + std::to_string(Entry + 1);
        }
    }
    return "";
}

std::string HostUsersFault(const std::uint8_t* Bytes, std::size_t Size) {
    // A file of whole records passes on its size alone, without a look at their contents.
    if (Size % HostUserSize == 0) {
        return "";
    }
    const std::string Odd =
        "not a whole number of " + std::to_string(HostUserSize) + "-byte records";
    const std::size_t Whole = Size / HostUserSize;
    // Less than one record leaves nothing to compare the layout with, so the size is itself the
    // fault.
    if (Whole == 0) {
        return Odd;
    }
    // The size alone no longer tells the layout: the whole records do.
    for (std::size_t Record = 0; Record < Whole; ++Record) {
        const std::uint8_t* R = Bytes + Record * HostUserSize;
        std::string Why;
        if (R[UserName] > HostNameMax) {
            Why = "a name length of " + std::to_string(R[UserName]);
        } else if (R[UserText8] > HostText8Max) {
            Why = "a Text8 length of " + std::to_string(R[UserText8]);
        }
        if (!Why.empty()) {
            // Records are counted from 0 here, as the record numbers are, unlike the entries in
            // HostIndexFault.
            return Odd + ", and record " + std::to_string(Record) + " has " + Why;
        }
    }
    // What follows them is the start of a record.
    const std::uint8_t* Tail = Bytes + Whole * HostUserSize;
    // The size is not a multiple of the record's, so the tail has at least one byte and its name
    // length can be read. Text8's length lies 352 bytes in, perhaps past the end, and is not
    // tried.
    if (Tail[UserName] > HostNameMax) {
        return Odd + ", and the part of a record after them has a name length of " +
               std::to_string(Tail[UserName]);
    }
    // An odd size is no fault by itself when the lengths in the whole records and the tail are all
    // possible.
    return "";
}

bool HostIndexIsOf(const HostIndexRecord& Entry, std::uint32_t UserNumber) {
    // The sign is tested before the cast, since a Number of -1 would otherwise turn into
    // 4294967295.
    return Entry.Number >= 0 && static_cast<std::uint32_t>(Entry.Number) == UserNumber;
}

ValidationProfile HostProfileOf(const HostSystemRecord& Record, char Letter) {
    // ProfileOffset stops on a letter outside 'A' to 'Z' before a pointer into the image is
    // formed.
    const std::uint8_t* E = Record.Image.data() + ProfileOffset(Letter);
    ValidationProfile P;
    P.NewLevel = E[ProfileNewLevel];
    P.NewSecondLevel = E[ProfileNewSecondLevel];
    CopyOut(E + ProfileNewLetterSet, P.NewLetterSet);
    CopyOut(E + ProfileNewOptionSet, P.NewOptionSet);
    P.ShortAddend = RecordGetI16(E + ProfileShortAddend);
    P.LongAddend = RecordGetI32(E + ProfileLongAddend);
    // Read as unsigned, so a setting of 65535 stays that many days and does not become -1.
    P.LongSetting = RecordGetU16(E + ProfileLongSetting);
    P.SoftLetters = RecordGetBool(E + ProfileSoftLetters);
    P.MergeOptions = RecordGetBool(E + ProfileMergeOptions);
    P.NewText8 = RecordGetString(E + ProfileNewText8, HostText8Max);
    return P;
}

// Writes the profile's named fields into the image only; its first 26 bytes and byte 43 stay as
// they were. HostWriteSystemFile puts the image on disk.
void HostProfilePut(HostSystemRecord& Record, char Letter, const ValidationProfile& P) {
    std::uint8_t* E = Record.Image.data() + ProfileOffset(Letter);
    E[ProfileNewLevel] = P.NewLevel;
    E[ProfileNewSecondLevel] = P.NewSecondLevel;
    CopyIn(P.NewLetterSet, E + ProfileNewLetterSet);
    CopyIn(P.NewOptionSet, E + ProfileNewOptionSet);
    RecordPutI16(E + ProfileShortAddend, P.ShortAddend);
    RecordPutI32(E + ProfileLongAddend, P.LongAddend);
    RecordPutU16(E + ProfileLongSetting, P.LongSetting);
    RecordUpdateBool(E + ProfileSoftLetters, P.SoftLetters);
    RecordUpdateBool(E + ProfileMergeOptions, P.MergeOptions);
    RecordUpdateString(E + ProfileNewText8, HostText8Max, P.NewText8);
}

std::string HostStringPausePrompt(const HostStringRecord& Record) {
    return RecordGetString(Record.Image.data() + StringPausePrompt, HostPausePromptMax);
}

std::string HostStringContinuePrompt(const HostStringRecord& Record) {
    return RecordGetString(Record.Image.data() + StringContinuePrompt, HostContinuePromptMax);
}

// Changes the image in memory; the file has the new prompt only after HostWriteStringFile.
void HostStringSetPausePrompt(HostStringRecord& Record, std::string_view Text) {
    RecordPutString(Record.Image.data() + StringPausePrompt, HostPausePromptMax, Text);
}

void HostStringSetContinuePrompt(HostStringRecord& Record, std::string_view Text) {
    RecordPutString(Record.Image.data() + StringContinuePrompt, HostContinuePromptMax, Text);
}

void HostUserSetText8(HostUserRecord& R, std::string_view Text8) {
    // Cut to the field's length before it goes into the image, so that the field and the image
    // hold the same text and a later HostUserEncode puts in no other.
    R.Text8 = std::string(Text8.substr(0, HostText8Max));
    RecordPutString(R.Image.data() + UserText8, HostText8Max, R.Text8);
}

HostUserRecord HostReadUser(const BoardFile& File, std::uint32_t Number) {
    std::array<std::uint8_t, HostUserSize> Bytes;
    // The number is widened before it is multiplied, so the offset of a high record number does
    // not wrap at 32 bits.
    BoardReadAt(File, static_cast<std::uint64_t>(Number) * HostUserSize, Bytes.data(),
                HostUserSize);
    return HostUserDecode(Bytes.data());
}

// Writes the whole record, unnamed bytes included, so whatever changed on disk since Record was
// read is overwritten. Record is not const because encoding updates its Image.
void HostWriteUser(const BoardFile& File, std::uint32_t Number, HostUserRecord& Record) {
    HostUserEncode(Record);
    BoardWriteAt(File, static_cast<std::uint64_t>(Number) * HostUserSize, Record.Image.data(),
                 HostUserSize);
}

HostIndexRecord HostReadIndex(const BoardFile& File, std::uint32_t Number) {
    std::array<std::uint8_t, HostIndexSize> Bytes;
    FileReadAt(File.File, static_cast<std::uint64_t>(Number) * HostIndexSize, Bytes.data(),
               HostIndexSize);
    return HostIndexDecode(Bytes.data());
}

void HostWriteIndex(const BoardFile& File, std::uint32_t Number, HostIndexRecord& Record) {
    HostIndexEncode(Record);
    BoardWriteAt(File, static_cast<std::uint64_t>(Number) * HostIndexSize, Record.Image.data(),
                 HostIndexSize);
}

// Marks an entry deleted by writing that one byte, so its name and links on disk are left alone.
// For entry 2 it is byte 2 * 45 + 44 = 134.
void HostWriteIndexDeleted(const BoardFile& File, std::uint32_t Number) {
    const std::uint8_t Set = 1;
    BoardWriteAt(File, static_cast<std::uint64_t>(Number) * HostIndexSize + IndexDeleted, &Set, 1);
}

HostSystemRecord HostReadSystemFile(std::string_view Path) {
    PlatformFile File = FileOpen(Path, FileMode::ReadOnly);
    // The file is treated as a single record, number 0, read from its first byte.
    HostSystemRecord Record = ReadWholeRecord<HostSystemRecord, HostSystemSize>(File, 0);
    FileClose(File);
    return Record;
}

HostStringRecord HostReadStringFile(std::string_view Path) {
    PlatformFile File = FileOpen(Path, FileMode::ReadOnly);
    HostStringRecord Record = ReadWholeRecord<HostStringRecord, HostStringSize>(File, 0);
    FileClose(File);
    return Record;
}

void HostWriteSystemFile(std::string_view Path, const HostSystemRecord& Record) {
    // The file is created and filled from the image alone, so Record must hold all its bytes, not
    // just the profiles that were changed.
    PlatformFile File = FileCreate(Path);
    FileWriteAt(File, 0, Record.Image.data(), HostSystemSize);
    FileClose(File);
}

void HostWriteStringFile(std::string_view Path, const HostStringRecord& Record) {
    PlatformFile File = FileCreate(Path);
    FileWriteAt(File, 0, Record.Image.data(), HostStringSize);
    FileClose(File);
}
