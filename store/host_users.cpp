#include "store/host_users.h"

#include <algorithm>

#include "config/config.h"
#include "platform/run_error.h"
#include "shell/dv.h"
#include "store/answer_files.h"
#include "store/blacklist.h"
#include "store/record_bytes.h"

namespace {

void EnterCritical() {
    if (DvPresent) {
        BeginCritical();
    }
}

void LeaveCritical() {
    if (DvPresent) {
        EndCritical();
    }
}

std::string UsersPath() {
    return DoorConfig.HostDataDir + "USERS.DAT";
}

std::string IndexPath() {
    return DoorConfig.HostDataDir + "USERS.IDX";
}

void CheckWholeRecords(const PlatformFile& File, std::string_view Label, std::size_t Size) {
    if (FileSize(File) % Size != 0) {
        RunError(DosReadFault, std::string(Label) + " " + File.Path + " is not a whole number of " +
                                   std::to_string(Size) +
                                   "-byte records (a file of another host version?)");
    }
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
    User.Text8 = Profile.NewText8.substr(0, HostText8Max);
    User.LetterSet = Profile.NewLetterSet;
    for (std::size_t B = 0; B < User.OptionSet.size(); ++B) {
        User.OptionSet[B] = Profile.MergeOptions ? (User.OptionSet[B] | Profile.NewOptionSet[B])
                                                 : Profile.NewOptionSet[B];
    }
}

bool DeleteUserRecord(std::string_view Name, bool Full, std::string_view InfoFileName) {
    EnterCritical();
    PlatformFile Users = HostOpenUsers(FileMode::ReadWrite);
    if (Full) {
        // The index is written later in the same deletion; a foreign one is
        // refused before USERS.DAT is touched.
        PlatformFile Index = HostOpenIndex(FileMode::ReadOnly);
        FileClose(Index);
    }
    HostUserMatch Match = HostFindUser(Users, Name);
    if (!Match.Found) {
        FileClose(Users);
        LeaveCritical();
        return false;
    }
    Match.Record.SecurityLevel = 1;
    Match.Record.StatusSet |= HostStatusDeleted;
    HostWriteUser(Users, Match.Number, Match.Record);
    FileClose(Users);
    if (Full) {
        DisposeInfoFile(InfoFileName, false);
        AppendBlacklist(Name);
    }
    LeaveCritical();
    if (Full) {
        MarkIndexDeleted(Name);
    }
    return true;
}

} // namespace

PlatformFile HostOpenUsers(FileMode Mode) {
    PlatformFile File = FileOpen(UsersPath(), Mode);
    CheckWholeRecords(File, "USERS.DAT", HostUserSize);
    return File;
}

PlatformFile HostOpenIndex(FileMode Mode) {
    PlatformFile File = FileOpen(IndexPath(), Mode);
    CheckWholeRecords(File, "USERS.IDX", HostIndexSize);
    return File;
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

HostUserTable HostReadUserTable() {
    HostUserTable Table;
    PlatformFile Users = HostOpenUsers(FileMode::ReadOnly);
    std::uint64_t Size = FileSize(Users);
    Table.Bytes.resize(Size);
    // Whole records at a time, about a megabyte per read.
    constexpr std::uint64_t Chunk = HostUserSize * 640;
    for (std::uint64_t At = 0; At < Size; At += Chunk) {
        FileReadAt(Users, At, Table.Bytes.data() + At, std::min(Chunk, Size - At));
    }
    FileClose(Users);
    std::uint64_t Count = Size / HostUserSize;
    Table.FirstByName.reserve(Count);
    for (std::uint64_t Number = 0; Number < Count; ++Number) {
        // try_emplace keeps the first record of a name, as the scan finds it.
        Table.FirstByName.try_emplace(
            RecordGetString(Table.Bytes.data() + Number * HostUserSize, HostNameMax),
            static_cast<std::uint32_t>(Number));
    }
    return Table;
}

HostUserMatch HostFindUserIn(const HostUserTable& Table, std::string_view Name) {
    HostUserMatch Match;
    auto Found = Table.FirstByName.find(std::string(Name));
    if (Found != Table.FirstByName.end()) {
        Match.Found = true;
        Match.Number = Found->second;
        Match.Record = HostUserDecode(Table.Bytes.data() +
                                      static_cast<std::uint64_t>(Match.Number) * HostUserSize);
    }
    return Match;
}

bool ValidateHostUser(const NuvRecord& Applicant) {
    EnterCritical();
    PlatformFile Users = HostOpenUsers(FileMode::ReadWrite);
    HostUserMatch Match = HostFindUser(Users, Applicant.Name);
    if (!Match.Found) {
        FileClose(Users);
        LeaveCritical();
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
    LeaveCritical();
    return true;
}

bool DeleteHostUser(std::string_view Name) {
    return DeleteUserRecord(Name, false, "");
}

bool DeleteHostUser(std::string_view Name, std::string_view InfoFileName) {
    return DeleteUserRecord(Name, true, InfoFileName);
}

void MarkIndexDeleted(std::string_view Name) {
    EnterCritical();
    PlatformFile Index = HostOpenIndex(FileMode::ReadWrite);
    std::uint64_t Size = FileSize(Index);
    // The first record is read before any end test: an empty index is the
    // read-past-end stop.
    std::uint32_t Number = 0;
    do {
        HostIndexRecord Record = HostReadIndex(Index, Number);
        if (Record.Name == Name) {
            HostIndexMarkDeleted(Record);
            HostWriteIndex(Index, Number, Record);
        }
        ++Number;
    } while (static_cast<std::uint64_t>(Number) * HostIndexSize < Size);
    FileClose(Index);
    LeaveCritical();
}
