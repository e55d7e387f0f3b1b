#include "store/host_users.h"

#include <algorithm>
#include <optional>

#include "config/config.h"
#include "platform/os/run_error.h"
#include "store/activity_log.h"
#include "store/answer_files.h"
#include "store/blacklist.h"
#include "store/critical.h"
#include "store/record_bytes.h"
#include "store/write_journal.h"

namespace {

std::string UsersPath() {
    return DoorConfig.HostDataDir + "USERS.DAT";
}

std::string IndexPath() {
    return DoorConfig.HostDataDir + "USERS.IDX";
}

[[noreturn]] void RefuseLayout(const PlatformFile& File, std::string_view Label,
                               const std::string& Why) {
    RunError(DosReadFault, std::string(Label) + " " + File.Path + " " + Why +
                               " (a file of another host version?)");
}

void CheckWholeRecords(const PlatformFile& File, std::string_view Label, std::size_t Size) {
    if (FileSize(File) % Size != 0) {
        RefuseLayout(File, Label,
                     "is not a whole number of " + std::to_string(Size) + "-byte records");
    }
}

// A name as the host stores it, its length byte taken as at most 36.
std::string_view NameText(const std::uint8_t* Field) {
    return {reinterpret_cast<const char*>(Field + 1), std::min<std::size_t>(Field[0], HostNameMax)};
}

// FNV-1a.
std::uint32_t NameHash(std::string_view Name) {
    std::uint32_t Hash = 2166136261u;
    for (char Ch : Name) {
        Hash = (Hash ^ static_cast<std::uint8_t>(Ch)) * 16777619u;
    }
    return Hash;
}

// The slot that holds Name (whose hash is Hash), or the free slot where it
// would go.
std::size_t FindSlot(const HostUserTable& Table, std::string_view Name, std::uint32_t Hash) {
    std::size_t Mask = Table.Slots.size() - 1;
    std::size_t At = Hash & Mask;
    for (std::uint32_t Slot; (Slot = Table.Slots[At]) != 0; At = (At + 1) & Mask) {
        if (Table.Hashes[Slot - 1] == Hash && Table.Names[Slot - 1] == Name) {
            break;
        }
    }
    return At;
}

// Record 0 of RENEGADE.DAT in HostSystemDir.
HostSystemRecord ReadSystemRecord() {
    PlatformFile File = FileOpen(DoorConfig.HostSystemDir + "RENEGADE.DAT", FileMode::ReadOnly);
    if (FileSize(File) < HostSystemSize) {
        RunError(DosReadFault, "RENEGADE.DAT " + File.Path + " is shorter than one " +
                                   std::to_string(HostSystemSize) + "-byte record");
    }
    HostSystemRecord Record = HostSystemNew();
    FileReadAt(File, 0, Record.Image.data(), HostSystemSize);
    FileClose(File);
    return Record;
}

std::int16_t AddShortTotal(std::int16_t Total, std::int16_t Addend) {
    std::int16_t Sum;
    if (__builtin_add_overflow(Total, Addend, &Sum)) {
        RunError(DosOverflow, "validating a user: ShortTotal " + std::to_string(Total) + " + " +
                                  std::to_string(Addend));
    }
    return Sum;
}

std::int32_t AddLongTotal(std::int32_t Total, std::int32_t Addend) {
    std::int32_t Sum;
    if (__builtin_add_overflow(Total, Addend, &Sum)) {
        RunError(DosOverflow, "validating a user: LongTotal " + std::to_string(Total) + " + " +
                                  std::to_string(Addend));
    }
    return Sum;
}

// The profile's changes to the user record, in memory; a stop on the way
// leaves the record on disk as it was.
void ApplyProfile(HostUserRecord& User, const ValidationProfile& Profile) {
    User.ShortTotal = AddShortTotal(User.ShortTotal, Profile.ShortAddend);
    User.SecurityLevel = Profile.NewLevel;
    User.SecondLevel = Profile.NewSecondLevel;
    User.LongTotal = AddLongTotal(User.LongTotal, Profile.LongAddend);
    User.LongValue = static_cast<std::int32_t>(Profile.LongSetting);
    HostUserSetText8(User, Profile.NewText8);
    User.LetterSet = Profile.NewLetterSet;
    for (std::size_t B = 0; B < User.OptionSet.size(); ++B) {
        User.OptionSet[B] = Profile.MergeOptions ? (User.OptionSet[B] | Profile.NewOptionSet[B])
                                                 : Profile.NewOptionSet[B];
    }
}

// The part of a deletion that runs inside one bracket: USERS.DAT and, for
// the full form, the answer file and the blacklist. The user's record
// number, or nothing when no user has that name.
std::optional<std::uint32_t> DeleteUserLocked(std::string_view Name, bool Full,
                                              std::string_view InfoFileName) {
    CriticalSection Section;
    PlatformFile Users = HostOpenUsers(FileMode::ReadWrite);
    if (Full) {
        // The index is written later in the same deletion; a foreign one is
        // refused before USERS.DAT is touched.
        HostIndexFile Index = HostOpenIndex(FileMode::ReadOnly);
        FileClose(Index.File);
    }
    HostUserMatch Match = HostFindUser(Users, Name);
    if (!Match.Found) {
        FileClose(Users);
        return std::nullopt;
    }
    Match.Record.SecurityLevel = 1;
    Match.Record.StatusSet |= HostStatusDeleted;
    HostWriteUser(Users, Match.Number, Match.Record);
    FileClose(Users);
    if (Full) {
        DisposeInfoFile(InfoFileName, InfoFileDisposal::Discard);
        AppendBlacklist(Name);
    }
    return Match.Number;
}

bool DeleteUserRecord(std::string_view Name, bool Full, std::string_view InfoFileName) {
    std::optional<std::uint32_t> Number = DeleteUserLocked(Name, Full, InfoFileName);
    if (!Number) {
        return false;
    }
    if (Full) {
        MarkIndexDeleted(*Number, Name);
    }
    return true;
}

} // namespace

PlatformFile HostOpenUsers(FileMode Mode) {
    PlatformFile File = FileOpen(UsersPath(), Mode);
    CheckWholeRecords(File, "USERS.DAT", HostUserSize);
    return File;
}

HostIndexFile HostOpenIndex(FileMode Mode) {
    HostIndexFile Index;
    Index.File = FileOpen(IndexPath(), Mode);
    std::vector<std::uint8_t> Bytes(FileSize(Index.File));
    if (!Bytes.empty()) {
        FileReadAt(Index.File, 0, Bytes.data(), Bytes.size());
    }
    std::string Why = HostIndexFault(Bytes.data(), Bytes.size());
    if (!Why.empty()) {
        RefuseLayout(Index.File, "USERS.IDX", Why);
    }
    Index.Entries.reserve(Bytes.size() / HostIndexSize);
    for (std::size_t At = 0; At < Bytes.size(); At += HostIndexSize) {
        Index.Entries.push_back(HostIndexDecode(Bytes.data() + At));
    }
    return Index;
}

HostUserMatch HostFindUser(const PlatformFile& Users, std::string_view Name) {
    HostUserMatch Match;
    std::uint64_t Count = FileSize(Users) / HostUserSize;
    for (std::uint64_t Number = 0; Number < Count; ++Number) {
        HostUserRecord Record = HostReadUser(Users, static_cast<std::uint32_t>(Number));
        if (Record.Name == Name) {
            Match.Found = true;
            Match.Number = static_cast<std::uint32_t>(Number);
            Match.Record = Record;
            break;
        }
    }
    return Match;
}

void HostReadUserTable(HostUserTable& Table, const std::vector<std::string>& Names) {
    Table = {};
    std::size_t SlotCount = 16;
    while (SlotCount < 4 * Names.size()) {
        SlotCount *= 2;
    }
    Table.Slots.assign(SlotCount, 0);
    for (const std::string& Name : Names) {
        std::uint32_t Hash = NameHash(Name);
        std::uint32_t& Slot = Table.Slots[FindSlot(Table, Name, Hash)];
        if (Slot == 0) {
            Table.Names.push_back(Name);
            Table.Hashes.push_back(Hash);
            Slot = static_cast<std::uint32_t>(Table.Names.size());
            // A longer name is in no record.
            if (Name.size() <= HostNameMax) {
                Table.Lengths |= std::uint64_t{1} << Name.size();
            }
        }
    }
    Table.Matches.assign(Table.Names.size(), {});
    std::size_t Missing = Table.Names.size();

    PlatformFile Users = HostOpenUsers(FileMode::ReadOnly);
    std::uint64_t Count = FileSize(Users) / HostUserSize;
    // Whole records at a time, about 100 KB per read, into one buffer.
    constexpr std::uint64_t ChunkRecords = 64;
    std::vector<std::uint8_t> Chunk(ChunkRecords * HostUserSize);
    for (std::uint64_t First = 0; First < Count && Missing > 0; First += ChunkRecords) {
        std::uint64_t Records = std::min(ChunkRecords, Count - First);
        JournalReadAt(Users, First * HostUserSize, Chunk.data(), Records * HostUserSize);
        for (std::uint64_t I = 0; I < Records && Missing > 0; ++I) {
            const std::uint8_t* Record = Chunk.data() + I * HostUserSize;
            std::string_view Name = NameText(Record);
            if ((Table.Lengths >> Name.size() & 1) == 0) {
                continue;
            }
            std::uint32_t Slot = Table.Slots[FindSlot(Table, Name, NameHash(Name))];
            // A name found before keeps its first record, as the scan finds it.
            if (Slot != 0 && !Table.Matches[Slot - 1].Found) {
                HostUserMatch& Match = Table.Matches[Slot - 1];
                Match.Found = true;
                Match.Number = static_cast<std::uint32_t>(First + I);
                Match.Record = HostUserDecode(Record);
                --Missing;
            }
        }
    }
    FileClose(Users);
}

HostUserMatch HostFindUserIn(const HostUserTable& Table, std::string_view Name) {
    if (Table.Slots.empty()) {
        return {};
    }
    std::uint32_t Slot = Table.Slots[FindSlot(Table, Name, NameHash(Name))];
    return Slot != 0 ? Table.Matches[Slot - 1] : HostUserMatch{};
}

bool ValidateHostUser(const NuvRecord& Applicant) {
    CriticalSection Section;
    PlatformFile Users = HostOpenUsers(FileMode::ReadWrite);
    HostUserMatch Match = HostFindUser(Users, Applicant.Name);
    if (!Match.Found) {
        FileClose(Users);
        return false;
    }
    HostSystemRecord System = ReadSystemRecord();
    char Letter = DoorConfig.ProfileLetter;
    if (Letter < 'A' || Letter > 'Z') {
        std::string Shown = Letter > ' ' && Letter < 127
                                ? std::string(1, Letter)
                                : "code " + std::to_string(static_cast<unsigned char>(Letter));
        RunError(DosRangeError,
                 "validation profile letter " + Shown + " in QUORIX.CFG is not A to Z");
    }
    ApplyProfile(Match.Record, HostProfileOf(System, Letter));
    HostWriteUser(Users, Match.Number, Match.Record);
    FileClose(Users);
    return true;
}

bool DeleteHostUser(std::string_view Name) {
    return DeleteUserRecord(Name, false, "");
}

bool DeleteHostUser(std::string_view Name, std::string_view InfoFileName) {
    return DeleteUserRecord(Name, true, InfoFileName);
}

std::size_t MarkIndexDeleted(std::uint32_t UserNumber, std::string_view Name) {
    CriticalSection Section;
    HostIndexFile Index = HostOpenIndex(FileMode::ReadWrite);
    std::size_t His = 0;
    for (std::size_t Entry = 0; Entry < Index.Entries.size(); ++Entry) {
        const HostIndexRecord& E = Index.Entries[Entry];
        if (!HostIndexIsOf(E, UserNumber)) {
            continue;
        }
        ++His;
        // An entry the host has marked already is left as it is.
        if (!E.Deleted) {
            HostWriteIndexDeleted(Index.File, static_cast<std::uint32_t>(Entry));
        }
    }
    FileClose(Index.File);
    if (His == 0) {
        WriteLog(std::string(Name) + " has no entry in USERS.IDX, none marked");
    }
    return His;
}
