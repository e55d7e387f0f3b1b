/*
 * Looks up, validates and deletes users in the Renegade-format files and offers these operations
 * to the rest of the board through the RenegadeHost table. USERS.DAT and USERS.IDX are opened
 * under the caller's BoardLock and checked before a record is used, since records are found by
 * fixed offsets alone. A single operation scans USERS.DAT with HostFindUser; a pass over many
 * names fills a HostUserTable once and then asks it through HostFindUserIn. A full deletion
 * changes the user record first and the index after it, joined by the record number that the scan
 * found.
 */
#include "store/host_users.h"

#include <algorithm>

#include "platform/os/run_error.h"
#include "store/activity_log.h"
#include "store/host_profile.h"
#include "store/record_bytes.h"
#include "store/renegade_check.h"

namespace {

// Ends the program with DosReadFault, naming the file. As it does not return, the code after each
// check may rely on the check having passed.
[[noreturn]] void RefuseLayout(const PlatformFile& File, std::string_view Label,
                               const std::string& Why) {
    RunError(DosReadFault, std::string(Label) + " " + File.Path + " " + Why +
                               " (a file of another host version?)");
}

// A USERS.DAT the host is appending to as the door reads holds part of a
// record after the whole ones: the door reads the whole ones, once they
// show the host's layout.
void CheckUsersLayout(const PlatformFile& File) {
    // A size that is a whole number of records is accepted without reading the file; only a
    // remainder leads to the full read. With 1567-byte records, 3134 bytes return at once, while
    // 3135 bytes are read and given to HostUsersFault. An empty file returns at once too, so the
    // buffer below is never empty.
    const std::uint64_t Size = FileSize(File);
    if (Size % HostUserSize == 0) {
        return;
    }
    std::vector<std::uint8_t> Bytes(Size);
    FileReadAt(File, 0, Bytes.data(), Bytes.size());
    const std::string Why = HostUsersFault(Bytes.data(), Bytes.size());
    if (!Why.empty()) {
        RefuseLayout(File, "USERS.DAT", "is " + Why);
    }
}

// A name as the host stores it, its length byte taken as at most 36.
std::string_view NameText(const std::uint8_t* Field) {
    // The clamp keeps a damaged length byte from reaching past the name field, and keeps the later
    // shift by the name's length below 64.
    return {reinterpret_cast<const char*>(Field + 1), std::min<std::size_t>(Field[0], HostNameMax)};
}

// FNV-1a.
std::uint32_t NameHash(std::string_view Name) {
    std::uint32_t Hash = 2166136261u;
    for (char Ch : Name) {
        // The cast matters: a char above 127 may be negative, and would then spread its sign into
        // the upper bits of the hash.
        Hash = (Hash ^ static_cast<std::uint8_t>(Ch)) * 16777619u;
    }
    return Hash;
}

// The slot that holds Name (whose hash is Hash), or the free slot where it
// would go.
std::size_t FindSlot(const HostUserTable& Table, std::string_view Name, std::uint32_t Hash) {
    // The size is a power of two, so a mask does the work of a remainder: 16 slots give the mask
    // 15, and a hash of 35 starts at slot 3. Slots must not be empty here, or the size minus one
    // would wrap round.
    std::size_t Mask = Table.Slots.size() - 1;
    std::size_t At = Hash & Mask;
    // Walks on from slot to slot, wrapping at the end. It stops because a free slot is always
    // left: the table has at least four slots for each name.
    for (std::uint32_t Slot; (Slot = Table.Slots[At]) != 0; At = (At + 1) & Mask) {
        if (Table.Hashes[Slot - 1] == Hash && HostUserTableName(Table, Slot - 1) == Name) {
            break;
        }
    }
    return At;
}

// Record 0 of RENEGADE.DAT in HostSystemDir.
HostSystemRecord ReadSystemRecord(const Board& Board) {
    PlatformFile File = FileOpen(RenegadeFilesOf(Board).System, FileMode::ReadOnly);
    // A longer file is accepted, as only record 0 is wanted.
    if (FileSize(File) < HostSystemSize) {
        RunError(DosReadFault, "RENEGADE.DAT " + File.Path + " is shorter than one " +
                                   std::to_string(HostSystemSize) + "-byte record");
    }
    HostSystemRecord Record = HostSystemNew();
    FileReadAt(File, 0, Record.Image.data(), HostSystemSize);
    FileClose(File);
    return Record;
}

// A deletion: USERS.DAT and, for the full form, the index. The index is
// written later in the same deletion; a foreign one is refused before
// USERS.DAT is touched.
bool DeleteUserRecord(BoardLock& Lock, std::string_view Name, bool Full) {
    BoardFile Users = HostOpenUsers(Lock, FileMode::ReadWrite);
    if (Full) {
        // HostOpenIndex stops the program on a bad layout, so opening and closing is the whole
        // check; the entries read here are dropped, and MarkIndexDeleted reads them afresh.
        HostIndexFile Index = HostOpenIndex(Lock, FileMode::ReadOnly);
        BoardClose(Index.File);
    }
    HostUserMatch Match = HostFindUser(Users, Name);
    if (!Match.Found) {
        BoardClose(Users);
        return false;
    }
    Match.Record.SecurityLevel = 1;
    // The bit is added to the set, so the user's other status bits stay and a second deletion
    // changes nothing more.
    Match.Record.StatusSet |= HostStatusDeleted;
    HostWriteUser(Users, Match.Number, Match.Record);
    BoardClose(Users);
    if (Full) {
        // The record number picks the index entries; the name serves only for the log line.
        MarkIndexDeleted(Lock, Match.Number, Name);
    }
    return true;
}

} // namespace

RenegadeFiles RenegadeFilesOf(const BoardDirs& Dirs) {
    return {Dirs.HostDataDir + "USERS.DAT", Dirs.HostDataDir + "USERS.IDX",
            Dirs.HostDataDir + "STRING.DAT", Dirs.HostSystemDir + "RENEGADE.DAT"};
}

BoardFile HostOpenUsers(BoardLock& Lock, FileMode Mode) {
    BoardFile File = BoardOpen(Lock, RenegadeFilesOf(Lock.Files()).Users, Mode);
    CheckUsersLayout(File.File);
    return File;
}

// Reads the index whole and decodes it only after HostIndexFault has passed its bytes. The entries
// keep the order of the file, so a place in Entries is also the entry number to write to.
HostIndexFile HostOpenIndex(BoardLock& Lock, FileMode Mode) {
    HostIndexFile Index;
    Index.File = BoardOpen(Lock, RenegadeFilesOf(Lock.Files()).Index, Mode);
    const PlatformFile& File = Index.File.File;
    std::vector<std::uint8_t> Bytes(FileSize(File));
    // An empty index is accepted: nothing is read and Entries stays empty.
    if (!Bytes.empty()) {
        FileReadAt(File, 0, Bytes.data(), Bytes.size());
    }
    std::string Why = HostIndexFault(Bytes.data(), Bytes.size());
    if (!Why.empty()) {
        RefuseLayout(File, "USERS.IDX", Why);
    }
    Index.Entries.reserve(Bytes.size() / HostIndexSize);
    for (std::size_t At = 0; At < Bytes.size(); At += HostIndexSize) {
        Index.Entries.push_back(HostIndexDecode(Bytes.data() + At));
    }
    return Index;
}

HostUserMatch HostFindUser(const BoardFile& Users, std::string_view Name) {
    HostUserMatch Match;
    // The division drops part of a record at the end: 2 x 1567 + 700 bytes give a count of 2.
    std::uint64_t Count = FileSize(Users.File) / HostUserSize;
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

void HostReadUserTable(BoardLock& Lock, HostUserTable& Table,
                       const std::vector<std::string>& Names) {
    Table = {};
    std::size_t SlotCount = 16;
    // Doubles until there are four slots for each name asked for: 5 names need 20, so 16 becomes
    // 32. Repeated names are counted too, which only leaves more room.
    while (SlotCount < 4 * Names.size()) {
        SlotCount *= 2;
    }
    Table.Slots.assign(SlotCount, 0);
    for (const std::string& Name : Names) {
        std::uint32_t Hash = NameHash(Name);
        // Slots keeps its size from here on, so the reference stays good while the other vectors
        // grow. A filled slot means the name was asked for before, and it adds nothing.
        std::uint32_t& Slot = Table.Slots[FindSlot(Table, Name, Hash)];
        if (Slot == 0) {
            Table.NameBytes += Name;
            Table.NameEnds.push_back(static_cast<std::uint32_t>(Table.NameBytes.size()));
            Table.Hashes.push_back(Hash);
            // The entry number plus one, as 0 marks a free slot: the first name stores 1.
            Slot = static_cast<std::uint32_t>(Table.NameEnds.size());
            // A longer name is in no record.
            if (Name.size() <= HostNameMax) {
                // Lengths run up to 36, so each has a bit of its own in 64: asking for "Bob" sets
                // bit 3.
                Table.Lengths |= std::uint64_t{1} << Name.size();
            }
        }
    }
    Table.Matches.assign(Table.NameEnds.size(), {});
    std::size_t Missing = Table.NameEnds.size();

    BoardFile Users = HostOpenUsers(Lock, FileMode::ReadOnly);
    std::uint64_t Count = FileSize(Users.File) / HostUserSize;
    // Whole records at a time, about 100 KB per read, into one buffer.
    constexpr std::uint64_t ChunkRecords = 64;
    std::vector<std::uint8_t> Chunk(ChunkRecords * HostUserSize);
    // Both loops end once the last missing name is found. With no names asked for, the file is
    // opened and checked but no record is read here.
    for (std::uint64_t First = 0; First < Count && Missing > 0; First += ChunkRecords) {
        // The last chunk may be short: 150 records are read as 64, 64 and 22.
        std::uint64_t Records = std::min(ChunkRecords, Count - First);
        BoardReadAt(Users, First * HostUserSize, Chunk.data(), Records * HostUserSize);
        for (std::uint64_t I = 0; I < Records && Missing > 0; ++I) {
            const std::uint8_t* Record = Chunk.data() + I * HostUserSize;
            std::string_view Name = NameText(Record);
            // The shift is done before the &, so this tests the bit of this name's length. A
            // record whose length nobody asked for is passed over without hashing its name.
            if ((Table.Lengths >> Name.size() & 1) == 0) {
                continue;
            }
            // A slot of 0 means that nobody asked for this name; nothing is entered for it.
            std::uint32_t Slot = Table.Slots[FindSlot(Table, Name, NameHash(Name))];
            // A name found before keeps its first record, as the scan finds it.
            if (Slot != 0 && !Table.Matches[Slot - 1].Found) {
                HostUserSeen& Match = Table.Matches[Slot - 1];
                Match.Found = true;
                Match.Number = static_cast<std::uint32_t>(First + I);
                Match.SecurityLevel = HostUserSecurityLevelOf(Record);
                Match.StatusSet = HostUserStatusSetOf(Record);
                --Missing;
            }
        }
    }
    BoardClose(Users);
}

std::string_view HostUserTableName(const HostUserTable& Table, std::size_t E) {
    // Only the ends are kept, so an entry begins where the one before it ends: "Bob" and "Jane"
    // have the ends 3 and 7, and entry 1 starts at 3. The view returned points into NameBytes and
    // lasts only while the table is unchanged.
    const std::uint32_t From = E == 0 ? 0 : Table.NameEnds[E - 1];
    return std::string_view(Table.NameBytes).substr(From, Table.NameEnds[E] - From);
}

HostUserSeen HostFindUserIn(const HostUserTable& Table, std::string_view Name) {
    // A table that was never filled has no slots, and FindSlot needs at least one.
    if (Table.Slots.empty()) {
        return {};
    }
    std::uint32_t Slot = Table.Slots[FindSlot(Table, Name, NameHash(Name))];
    return Slot != 0 ? Table.Matches[Slot - 1] : HostUserSeen{};
}

namespace {

// Finds the user, reads the system record, checks the letter, changes the record in memory and
// writes it last. A step that stops the program therefore does so before USERS.DAT is changed, and
// false means only that no record has the name.
bool RenegadeValidate(BoardLock& Lock, const NuvRecord& Applicant, char ProfileLetter) {
    BoardFile Users = HostOpenUsers(Lock, FileMode::ReadWrite);
    HostUserMatch Match = HostFindUser(Users, Applicant.Name);
    if (!Match.Found) {
        BoardClose(Users);
        return false;
    }
    HostSystemRecord System = ReadSystemRecord(Lock.Files());
    char Letter = ProfileLetter;
    // Checked before HostProfileOf picks a profile by it. A lower-case letter is refused, not
    // raised to a capital.
    if (Letter < 'A' || Letter > 'Z') {
        // A space, a control character or a byte above 126 is shown as a number, so 0x1A appears
        // as "code 26".
        std::string Shown = Letter > ' ' && Letter < 127
                                ? std::string(1, Letter)
                                : "code " + std::to_string(static_cast<unsigned char>(Letter));
        RunError(DosRangeError,
                 "validation profile letter " + Shown + " in QUORIX.CFG is not A to Z");
    }
    ApplyValidationProfile(Match.Record, HostProfileOf(System, Letter), ClockNow());
    HostWriteUser(Users, Match.Number, Match.Record);
    BoardClose(Users);
    return true;
}

bool RenegadeRemove(BoardLock& Lock, std::string_view Name, HostDeletion Form) {
    return DeleteUserRecord(Lock, Name, Form == HostDeletion::Full);
}

// Where the user of Match stands: his level against the new-user level
// (signed numbers), the deleted bit.
HostStanding StandingOf(const HostUserSeen& Match, std::int16_t NewUserLevel) {
    HostStanding S;
    if (!Match.Found) {
        return S;
    }
    S.Found = true;
    S.RecordNumber = Match.Number;
    // A record's level is 0 to 255, so a negative new-user level puts every user found Above;
    // level 10 against a new-user level of 20 is Below.
    const int Level = Match.SecurityLevel;
    S.Level = Level > NewUserLevel   ? HostLevel::Above
              : Level < NewUserLevel ? HostLevel::Below
                                     : HostLevel::NewUser;
    S.Deleted = (Match.StatusSet & HostStatusDeleted) != 0;
    return S;
}

void RenegadeReadStandings(BoardLock& Lock, std::int16_t NewUserLevel,
                           const std::vector<std::string>& Names, HostStandingTable& Table) {
    HostUserTable Users;
    HostReadUserTable(Lock, Users, Names);
    Table.Standings.reserve(Users.NameEnds.size());
    Table.Index.reserve(Users.NameEnds.size());
    for (std::size_t I = 0; I < Users.NameEnds.size(); ++I) {
        // The size is taken before the push below, so it is the position the standing is about to
        // get. Names asked for twice were merged when the user table was read.
        Table.Index.emplace(HostUserTableName(Users, I), Table.Standings.size());
        Table.Standings.push_back(StandingOf(Users.Matches[I], NewUserLevel));
    }
}

std::string RenegadeProblem(const Board& Board) {
    const RenegadeFiles Files = RenegadeFilesOf(Board);
    // Stops at the first file that is missing, so the message names one file even when several are
    // absent.
    for (const std::string* Path : {&Files.Users, &Files.Index, &Files.System, &Files.Strings}) {
        if (!FileIsRegular(*Path)) {
            return FileReportPath(FileDiskPath(*Path)) + " is not there";
        }
    }
    return "";
}

// STRING.DAT in HostDataDir.
HostPromptTexts RenegadeStartUp(const Board& Board) {
    const HostStringRecord Strings = HostReadStringFile(RenegadeFilesOf(Board).Strings);
    return {HostStringPausePrompt(Strings), HostStringContinuePrompt(Strings)};
}

// "renegade" alone.
std::string RenegadeReadSetting(std::string_view Shown, std::string_view, bool HasPlace,
                                const HostEnvironment&, HostSetting&) {
    // The word takes no place, so a value that carries one is refused with the list of accepted
    // forms; "" means accepted.
    return HasPlace ? std::string(Shown) + ": not " + HostSettingChoices() : "";
}

void RenegadeSettle(const BoardDirs& Dirs, HostSetting&, std::vector<std::string>& JournalDirs) {
    // USERS.DAT and USERS.IDX, the host files written here, both lie in this directory. The
    // caller's list is replaced, not added to.
    JournalDirs = {Dirs.HostDataDir};
}

std::string RenegadeDescribe(const HostSetting&) {
    return "Renegade files in HostDataDir";
}

} // namespace

const HostOps RenegadeHost = {
    .Kind = HostKind::Renegade,
    .Name = "Renegade files",
    .Word = "renegade",
    .Form = "renegade",
    .ReadSetting = RenegadeReadSetting,
    .Settle = RenegadeSettle,
    .Describe = RenegadeDescribe,
    .StartUp = RenegadeStartUp,
    .ReadStandings = RenegadeReadStandings,
    .Validate = RenegadeValidate,
    .Remove = RenegadeRemove,
    // Renegade runs /N for a new user right after his sign-up.
    .Applicant = nullptr,
    .Problem = RenegadeProblem,
    .CheckStartUp = RenegadeCheckStartUp,
    .CheckUsers = RenegadeCheckUsers,
    .ProfileLine = nullptr,
};

std::size_t MarkIndexDeleted(BoardLock& Lock, std::uint32_t UserNumber, std::string_view Name) {
    HostIndexFile Index = HostOpenIndex(Lock, FileMode::ReadWrite);
    std::size_t His = 0;
    for (std::size_t Entry = 0; Entry < Index.Entries.size(); ++Entry) {
        const HostIndexRecord& E = Index.Entries[Entry];
        if (!HostIndexIsOf(E, UserNumber)) {
            continue;
        }
        // Counted before the Deleted test, so a second call returns the same number though it
        // writes nothing, and 0 means that he has no entry at all.
        ++His;
        // An entry the host has marked already is left as it is.
        if (!E.Deleted) {
            HostWriteIndexDeleted(Index.File, static_cast<std::uint32_t>(Entry));
        }
    }
    BoardClose(Index.File);
    if (His == 0) {
        WriteLog(Lock, std::string(Name) + " has no entry in USERS.IDX, none marked");
    }
    return His;
}
