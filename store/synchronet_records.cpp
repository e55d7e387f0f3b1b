/*
 * Converts user, name and node records between raw bytes and values, and works out what a planned
 * change does to a user's fields. For an update, SbbsDecode splits a record, SbbsApply edits the
 * fields in place and SbbsEncode builds the fixed-size record again. SbbsApply indexes the fields
 * unchecked, so it needs a record that SbbsDecode has filled. A change is itself kept as text by
 * SbbsChangeText and read by SbbsChangeFrom, and the two must agree on the order of the numbers.
 */
#include "store/synchronet_records.h"

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <ctime>

namespace {

constexpr char Tab = '\t';
constexpr char Etx = 0x03;
constexpr std::int64_t Day = 86400;

bool IsDigit(char Ch) {
    return Ch >= '0' && Ch <= '9';
}

std::string Joined(const std::vector<std::string>& Parts, char Between) {
    std::string Text;
    for (std::size_t I = 0; I < Parts.size(); ++I) {
        Text += (I == 0 ? "" : std::string(1, Between)) + Parts[I];
    }
    return Text;
}

// Gives at least one part, even for an empty text, so a caller may read the first unchecked. Two
// separators in a row give an empty part between them.
std::vector<std::string_view> Split(std::string_view Text, char At) {
    std::vector<std::string_view> Parts;
    for (;;) {
        const std::size_t End = Text.find(At);
        Parts.push_back(Text.substr(0, End));
        if (End == std::string_view::npos) {
            return Parts;
        }
        Text.remove_prefix(End + 1);
    }
}

bool Number(std::string_view Text, std::int64_t& Value) {
    if (Text.empty()) {
        return false;
    }
    const auto [End, Error] = std::from_chars(Text.data(), Text.data() + Text.size(), Value);
    // The whole text must be used up: "12x" stops at the x and is refused, as is a number too
    // large for 64 bits.
    return Error == std::errc() && End == Text.data() + Text.size();
}

std::uint16_t U16(const std::uint8_t* At) {
    // Low byte first: 0x34 0x12 reads as 0x1234. Going byte by byte also avoids an unaligned read,
    // as node fields begin at odd offsets.
    return static_cast<std::uint16_t>(At[0] | At[1] << 8);
}
void PutU16(std::uint8_t* At, std::uint16_t Value) {
    At[0] = static_cast<std::uint8_t>(Value & 0xFF);
    At[1] = static_cast<std::uint8_t>(Value >> 8);
}

} // namespace

std::string SbbsRecordFault(std::string_view Bytes) {
    // The size is tested first, so that the last byte may be indexed.
    if (Bytes.size() != SbbsRecordSize || Bytes[SbbsRecordText] != '\n') {
        return "is not 999 bytes and an LF";
    }
    const std::string_view Text = Bytes.substr(0, SbbsRecordText);
    if (Text.find('\n') != std::string_view::npos || Text.find('\0') != std::string_view::npos) {
        return "holds an LF or a NUL inside";
    }
    // More TABs than 68 are normal, as padding is made of them. At least 68 is what lets
    // SbbsDecode cut its fields without testing each search.
    if (static_cast<std::size_t>(std::count(Text.begin(), Text.end(), Tab)) < SbbsFieldCount) {
        return "holds fewer than 68 TAB-ended fields";
    }
    return "";
}

bool SbbsDecode(std::string_view Bytes, SbbsRecord& Record) {
    if (!SbbsRecordFault(Bytes).empty()) {
        return false;
    }
    // Cleared only after the check, so a refused record leaves the caller's one as it was.
    Record = {};
    std::string_view Text = Bytes.substr(0, SbbsRecordText);
    for (std::size_t I = 0; I < SbbsFieldCount; ++I) {
        const std::size_t End = Text.find(Tab);
        Record.Fields.emplace_back(Text.substr(0, End));
        Text.remove_prefix(End + 1);
    }
    Record.Tail = std::string(Text);
    return true;
}

std::optional<std::string> SbbsEncode(const SbbsRecord& Record) {
    std::string Bytes;
    for (const std::string& Field : Record.Fields) {
        // A TAB inside a field would shift every field after it, and an LF would break the
        // record's single line ending.
        if (Field.find_first_of("\t\n") != std::string::npos) {
            return std::nullopt;
        }
        Bytes += Field + Tab;
    }
    std::string_view Tail = Record.Tail;
    // Padding gives way to fields that grew; fields of a later version do
    // not.
    while (Bytes.size() + Tail.size() > SbbsRecordText && !Tail.empty() && Tail.back() == Tab) {
        // With 990 bytes of fields and a tail of 12 TABs the total is 1002, so three TABs go and
        // 999 remain.
        Tail.remove_suffix(1);
    }
    Bytes += Tail;
    if (Bytes.size() > SbbsRecordText) {
        return std::nullopt;
    }
    // Fields that shrank leave room, which is filled with TABs to keep the next record at its
    // offset.
    Bytes.resize(SbbsRecordText, Tab);
    Bytes += '\n';
    return Bytes;
}

std::string SbbsFlagsText(std::uint32_t Flags) {
    std::string Text(SbbsFlagColumns, ' ');
    for (std::size_t Bit = 0; Bit < SbbsFlagColumns; ++Bit) {
        // Bits 26 to 31 have no column and are dropped. A value of 5 sets bits 0 and 2 and gives
        // "A C" and 23 spaces.
        if ((Flags >> Bit & 1) != 0) {
            Text[Bit] = static_cast<char>('A' + Bit);
        }
    }
    return Text;
}

// The letter alone decides the bit, not its column; other characters are skipped and repeated
// letters change nothing.
std::uint32_t SbbsFlagsValue(std::string_view Text) {
    std::uint32_t Flags = 0;
    for (char Ch : Text) {
        if (Ch >= 'a' && Ch <= 'z') {
            Ch = static_cast<char>(Ch - 'a' + 'A');
        }
        if (Ch >= 'A' && Ch <= 'Z') {
            Flags |= std::uint32_t{1} << (Ch - 'A');
        }
    }
    return Flags;
}

std::string SbbsDateText(std::int64_t Time) {
    if (Time == 0) {
        return "";
    }
    const std::time_t T = static_cast<std::time_t>(Time);
    std::tm Utc{};
    gmtime_r(&T, &Utc);
    // The format's widths are minimums, so room is left for more than the usual 16 characters: six
    // ints of up to 11 characters, T, Z and the NUL make 69.
    char Text[80];
    std::snprintf(Text, sizeof Text, "%04d%02d%02dT%02d%02d%02dZ", Utc.tm_year + 1900,
                  Utc.tm_mon + 1, Utc.tm_mday, Utc.tm_hour, Utc.tm_min, Utc.tm_sec);
    return Text;
}

std::int64_t SbbsDateValue(std::string_view Text) {
    if (Text.size() != 16 || Text[8] != 'T' || Text[15] != 'Z') {
        return 0;
    }
    // Gives -1 at the first character that is not a digit, which the range test below turns into a
    // refusal.
    auto Digits = [&](std::size_t At, std::size_t Count) {
        int Value = 0;
        for (std::size_t I = At; I < At + Count; ++I) {
            if (!IsDigit(Text[I])) {
                return -1;
            }
            Value = Value * 10 + (Text[I] - '0');
        }
        return Value;
    };
    std::tm Utc{};
    Utc.tm_year = Digits(0, 4) - 1900;
    Utc.tm_mon = Digits(4, 2) - 1;
    Utc.tm_mday = Digits(6, 2);
    Utc.tm_hour = Digits(9, 2);
    Utc.tm_min = Digits(11, 2);
    Utc.tm_sec = Digits(13, 2);
    // A failed year becomes -1901, a failed month -2 and the others -1, so one test catches them
    // all. Years before 1970 are refused here as well.
    if (Utc.tm_year < -1900 + 1970 || Utc.tm_mon < 0 || Utc.tm_mday < 1 || Utc.tm_hour < 0 ||
        Utc.tm_min < 0 || Utc.tm_sec < 0) {
        return 0;
    }
    return static_cast<std::int64_t>(timegm(&Utc));
}

// Reads leading digits and ignores what follows, unlike Number: "12x" gives 12. An empty text, a
// sign or an overflow gives 0.
std::uint64_t SbbsDecimalValue(std::string_view Text) {
    std::uint64_t Value = 0;
    const auto [End, Error] = std::from_chars(Text.data(), Text.data() + Text.size(), Value);
    (void)End;
    return Error == std::errc() ? Value : 0;
}

std::uint32_t SbbsHexValue(std::string_view Text) {
    std::uint32_t Value = 0;
    const auto [End, Error] = std::from_chars(Text.data(), Text.data() + Text.size(), Value, 16);
    (void)End;
    return Error == std::errc() ? Value : 0;
}

std::string SbbsHexText(std::uint32_t Value) {
    // A 32-bit value has at most 8 hex digits, so the conversion cannot run out of room.
    char Text[16];
    const auto [End, Error] = std::to_chars(Text, Text + sizeof Text, Value, 16);
    (void)Error;
    return std::string(Text, End);
}

std::string SbbsNameKey(std::string_view Name) {
    std::string Key;
    for (char Ch : Name) {
        if (Ch == '@') {
            break;
        }
        if (Ch >= 'A' && Ch <= 'Z') {
            Key += static_cast<char>(Ch - 'A' + 'a');
        } else if ((Ch >= 'a' && Ch <= 'z') || IsDigit(Ch)) {
            Key += Ch;
        }
    }
    return Key;
}

bool SbbsNamesMatch(std::string_view A, std::string_view B) {
    const std::string Key = SbbsNameKey(A);
    // Names without a letter or digit have an empty key; without the first test two such names
    // would match each other.
    return !Key.empty() && Key == SbbsNameKey(B);
}

std::string SbbsSlotBytes(std::string_view Alias) {
    // A longer alias is cut at 25 characters, so that the slot is 27 bytes with its CR LF.
    std::string Slot(Alias.substr(0, SbbsAliasMax));
    Slot.resize(SbbsAliasMax, Etx);
    return Slot + "\r\n";
}

std::string SbbsSlotAlias(std::string_view Slot) {
    const std::string_view Alias = Slot.substr(0, std::min(Slot.size(), SbbsAliasMax));
    // An alias of the full 25 characters has no padding; the search then finds nothing and the
    // whole text is taken.
    return std::string(Alias.substr(0, Alias.find_first_of("\x03\r\n")));
}

std::string SbbsNameFileFault(std::uint64_t Size) {
    return Size % SbbsSlotSize == 0 ? "" : "is not a whole number of 27-byte slots";
}

std::string SbbsUserFileFault(std::uint64_t Size) {
    return Size % SbbsRecordSize == 0 ? "" : "is not a whole number of 1000-byte records";
}

std::string SbbsNodeFileFault(std::uint64_t Size) {
    return Size % SbbsNodeSize == 0 ? "" : "is not a whole number of 15-byte node records";
}

// Reads 15 bytes from B without a length check, so the caller must make sure of them. ExtAux is
// stored as two 16-bit halves, the low one first.
SbbsNode SbbsNodeDecode(const std::uint8_t* B) {
    SbbsNode N;
    N.Status = B[0];
    N.Errors = B[1];
    N.Action = B[2];
    N.UserOn = U16(B + 3);
    N.Connection = U16(B + 5);
    N.Misc = U16(B + 7);
    N.Aux = U16(B + 9);
    N.ExtAux = static_cast<std::uint32_t>(U16(B + 11)) | static_cast<std::uint32_t>(U16(B + 13))
                                                             << 16;
    return N;
}

void SbbsNodeEncode(const SbbsNode& N, std::uint8_t* B) {
    B[0] = N.Status;
    B[1] = N.Errors;
    B[2] = N.Action;
    PutU16(B + 3, N.UserOn);
    PutU16(B + 5, N.Connection);
    PutU16(B + 7, N.Misc);
    PutU16(B + 9, N.Aux);
    PutU16(B + 11, static_cast<std::uint16_t>(N.ExtAux & 0xFFFF));
    PutU16(B + 13, static_cast<std::uint16_t>(N.ExtAux >> 16));
}

// The result counts from 0, so the node's record starts at the result times 15. A partial record
// at the end is not looked at.
int SbbsNodeOfUser(std::string_view Bytes, std::uint32_t Number) {
    const std::size_t Count = Bytes.size() / SbbsNodeSize;
    for (std::size_t I = 0; I < Count; ++I) {
        const SbbsNode N =
            SbbsNodeDecode(reinterpret_cast<const std::uint8_t*>(Bytes.data()) + I * SbbsNodeSize);
        if (N.UserOn == Number && (N.Status == SbbsNodeInUse || N.Status == SbbsNodeQuiet)) {
            return static_cast<int>(I);
        }
    }
    return -1;
}

// SbbsFieldsText takes its columns from these lists, so a field that SbbsApply begins to write
// must be added here too.
const std::vector<std::size_t>& SbbsChangedFields(SbbsChange::Kind What) {
    static const std::vector<std::size_t> Validated = {
        SbbsLevel,  SbbsFlags1 + 0, SbbsFlags1 + 1, SbbsFlags1 + 2, SbbsFlags1 + 3,
        SbbsExempt, SbbsRest,       SbbsCredits,    SbbsExpire};
    static const std::vector<std::size_t> Removed = {SbbsMisc, SbbsDelDate};
    return What == SbbsChange::Validate ? Validated : Removed;
}

void SbbsApply(const SbbsChange& C, SbbsRecord& R) {
    std::vector<std::string>& F = R.Fields;
    if (C.What == SbbsChange::Remove) {
        const std::uint32_t Misc = SbbsHexValue(F[SbbsMisc]);
        // Returning here keeps the date of the first deletion.
        if ((Misc & SbbsMiscDeleted) != 0) {
            return;
        }
        // The other MISC bits stay: "20044" becomes "20045".
        F[SbbsMisc] = SbbsHexText(Misc | SbbsMiscDeleted);
        F[SbbsDelDate] = SbbsDateText(C.Now);
        return;
    }
    const SbbsValSet& S = C.Set;
    F[SbbsLevel] = std::to_string(S.Level);
    for (std::size_t I = 0; I < 4; ++I) {
        F[SbbsFlags1 + I] = SbbsFlagsText(S.Flags[I]);
    }
    F[SbbsExempt] = SbbsFlagsText(S.Exempt);
    F[SbbsRest] = SbbsFlagsText(S.Rest);
    F[SbbsCredits] = std::to_string(SbbsDecimalValue(F[SbbsCredits]) + S.Credits);
    if (S.ExpireDays != 0) {
        // An unset or unreadable expiry reads as 0, which is before Now and so counts as past.
        // With Now 1000000 and 30 days (2592000 s), an expiry of 0 becomes 3592000 and one of
        // 1500000 becomes 4092000.
        const std::int64_t Expire = SbbsDateValue(F[SbbsExpire]);
        const std::int64_t Days = std::int64_t{S.ExpireDays} * Day;
        F[SbbsExpire] = SbbsDateText(Expire < C.Now ? C.Now + Days : Expire + Days);
    }
}

// A deletion is "R" and Now. A validation is "V" and ten numbers: level, four flag sets,
// exemptions, restrictions, credits, days and Now, as in "V 20 3 4 8 16 32 64 1048576 30 1000".
std::string SbbsChangeText(const SbbsChange& C) {
    if (C.What == SbbsChange::Remove) {
        return "R " + std::to_string(C.Now);
    }
    const SbbsValSet& S = C.Set;
    std::vector<std::string> Parts = {"V", std::to_string(S.Level)};
    for (std::uint32_t Flags : S.Flags) {
        Parts.push_back(std::to_string(Flags));
    }
    for (std::uint64_t N : {std::uint64_t{S.Exempt}, std::uint64_t{S.Rest}, S.Credits}) {
        Parts.push_back(std::to_string(N));
    }
    Parts.push_back(std::to_string(S.ExpireDays));
    Parts.push_back(std::to_string(C.Now));
    return Joined(Parts, ' ');
}

// C is reset before parsing, so after a refusal it holds a default change and not its former one.
bool SbbsChangeFrom(std::string_view Text, SbbsChange& C) {
    C = {};
    const std::vector<std::string_view> Parts = Split(Text, ' ');
    std::vector<std::int64_t> N;
    for (std::size_t I = 1; I < Parts.size(); ++I) {
        std::int64_t Value = 0;
        if (!Number(Parts[I], Value) || Value < 0) {
            return false;
        }
        N.push_back(Value);
    }
    if (Parts[0] == "R" && N.size() == 1) {
        C.What = SbbsChange::Remove;
        C.Now = N[0];
        return true;
    }
    // The count is tested before N[0] and N[8] are read, so a short text never indexes past the
    // end.
    if (Parts[0] != "V" || N.size() != 10 || N[0] > 255 || N[8] > 0xFFFF) {
        return false;
    }
    C.What = SbbsChange::Validate;
    C.Set.Level = static_cast<int>(N[0]);
    for (std::size_t I = 0; I < 4; ++I) {
        C.Set.Flags[I] = static_cast<std::uint32_t>(N[1 + I]);
    }
    C.Set.Exempt = static_cast<std::uint32_t>(N[5]);
    C.Set.Rest = static_cast<std::uint32_t>(N[6]);
    C.Set.Credits = static_cast<std::uint64_t>(N[7]);
    C.Set.ExpireDays = static_cast<int>(N[8]);
    C.Now = N[9];
    return true;
}

// Gives the old values when called before SbbsApply and the new ones after it. Decoded fields hold
// no TAB, so the joined text splits back without doubt; an empty field still keeps its place.
std::string SbbsFieldsText(SbbsChange::Kind What, const SbbsRecord& R) {
    std::vector<std::string> Parts;
    for (std::size_t Field : SbbsChangedFields(What)) {
        Parts.push_back(R.Fields[Field]);
    }
    return Joined(Parts, Tab);
}
