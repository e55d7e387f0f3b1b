/*
 * Collects file changes in memory and makes them together, so that a run cut short can be finished
 * from a journal. Steps keeps the order of the changes, Files the new bytes of written files, and
 * a Write step points into Files by index. The planning calls add to these lists, and the reading
 * calls lay them over what the disk holds. Commit turns both into entries and clears them; unless
 * the group is a lone append or user change, it then writes the journal, makes and syncs the
 * changes, and erases the journal last.
 */
#include "store/write_journal.h"

#include <algorithm>
#include <cstring>

#include "platform/os/run_error.h"
#include "store/journal_kinds.h"

namespace {

// The journal's name while it is being written, so that a run ending halfway leaves no partial
// journal under the name recovery looks for.
constexpr std::string_view TempName = "QUORIX.JNT";

} // namespace

// Files are matched by device and inode rather than by path, so two spellings of one file share a
// plan. The pointer holds only until Files next grows.
JournalGroup::PlannedFile* JournalGroup::FindPlanned(std::uint64_t Device, std::uint64_t Inode) {
    for (PlannedFile& F : Files) {
        if (F.Device == Device && F.Inode == Inode) {
            return &F;
        }
    }
    return nullptr;
}

const JournalGroup::PlannedFile* JournalGroup::PlannedFor(const PlatformFile& File) const {
    if (Files.empty()) {
        return nullptr;
    }
    JournalIdentity Id = JournalIdentityOf(File.Fd);
    for (const PlannedFile& F : Files) {
        if (Id.Found && F.Device == Id.Device && F.Inode == Id.Inode) {
            return &F;
        }
    }
    return nullptr;
}

// The size of the text file at Disk once the group's appends to it are made.
std::uint64_t JournalGroup::PlannedTextSize(const std::string& Disk, std::string& LastByte) const {
    JournalIdentity Id = JournalIdentityAt(Disk);
    std::uint64_t Size = Id.Found ? Id.Size : 0;
    LastByte = JournalLastByteOf(Disk);
    for (const Step& S : Steps) {
        // Each append records the offset it starts at, so the last one for this file gives the
        // size by itself. On a 3-byte file ending in CR LF, "Ben" and its CR LF go at 3 and leave
        // 8, where the next line starts.
        if (S.Kind == JournalKind::Append && JournalSamePath(S.Path, Disk)) {
            Size = S.Offset + S.Bytes.size();
            LastByte = S.Bytes.substr(S.Bytes.size() - 1);
        }
    }
    return Size;
}

// The entries of the group: each file's changed bytes in runs of
// neighbouring offsets, at the place of its first write.
std::vector<JournalEntry> JournalGroup::Entries() const {
    std::vector<JournalEntry> Entries;
    for (const Step& S : Steps) {
        JournalEntry E;
        E.Kind = S.Kind;
        E.Path = S.Path;
        if (S.Kind != JournalKind::Write) {
            E.Target = S.Target;
            E.Offset = S.Offset;
            E.New = S.Bytes;
            E.Old = S.Old;
            E.Device = S.Device;
            E.Inode = S.Inode;
            Entries.push_back(std::move(E));
            continue;
        }
        const PlannedFile& F = Files[S.File];
        // Opened again to read the bytes about to be replaced, so the entries have to be built
        // before any change is made.
        PlatformFile File = FileOpen(F.Path, FileMode::ReadOnly);
        for (auto At = F.Bytes.begin(); At != F.Bytes.end();) {
            JournalEntry Run;
            Run.Kind = JournalKind::Write;
            Run.Path = F.Path;
            Run.Device = F.Device;
            Run.Inode = F.Inode;
            Run.Size = F.Size;
            Run.Offset = At->first;
            std::uint64_t Next = At->first;
            // A gap in the offsets ends the run: bytes planned at 4, 5 and 9 give a run of two at
            // 4 and a run of one at 9.
            for (; At != F.Bytes.end() && At->first == Next; ++At, ++Next) {
                Run.New += static_cast<char>(At->second);
            }
            // Old covers just the part that lay within the file when it was first planned. With a
            // size of 20, four new bytes at 18 get two old ones, and a run at 20 or beyond gets
            // none.
            if (Run.Offset < F.Size) {
                Run.Old.resize(static_cast<std::size_t>(
                    std::min<std::uint64_t>(Run.New.size(), F.Size - Run.Offset)));
                FileReadAt(File, Run.Offset, reinterpret_cast<std::uint8_t*>(Run.Old.data()),
                           Run.Old.size());
            }
            Entries.push_back(std::move(Run));
        }
    }
    return Entries;
}

void JournalGroup::WriteAt(const PlatformFile& File, std::uint64_t Offset, const std::uint8_t* Data,
                           std::size_t Size) {
    JournalIdentity Id = JournalIdentityOf(File.Fd);
    if (!Id.Found) {
        RunError(DosAccessDenied,
                 "journal: cannot tell which file " + FileReportPath(File.Path) + " is");
    }
    PlannedFile* F = FindPlanned(Id.Device, Id.Inode);
    // What the file holds now under the group's earlier writes; only the
    // bytes that differ join the group.
    std::vector<std::uint8_t> Now(Size);
    std::uint64_t OnDisk = Offset < Id.Size ? std::min<std::uint64_t>(Size, Id.Size - Offset) : 0;
    if (OnDisk > 0) {
        FileReadAt(File, Offset, Now.data(), static_cast<std::size_t>(OnDisk));
    }
    // The bytes already there, with nothing of the group planned over them
    // (the maintenance pass writes unchanged records back): nothing to plan.
    const bool Untouched = F == nullptr || F->Bytes.lower_bound(Offset) == F->Bytes.end() ||
                           F->Bytes.lower_bound(Offset)->first >= Offset + Size;
    if (Untouched && OnDisk == Size && std::memcmp(Now.data(), Data, Size) == 0) {
        return;
    }
    // Tells real content from the zeros Now was filled with. Without it a zero written past the
    // end would look unchanged and the file would not grow by it.
    std::vector<bool> Known(Size, false);
    std::fill(Known.begin(), Known.begin() + static_cast<std::ptrdiff_t>(OnDisk), true);
    if (F != nullptr) {
        // Earlier planned bytes go over the disk's, so the comparison below is with the latest
        // plan. A byte set back to its disk value therefore still replaces the one planned before.
        for (auto At = F->Bytes.lower_bound(Offset);
             At != F->Bytes.end() && At->first < Offset + Size; ++At) {
            Now[At->first - Offset] = At->second;
            Known[At->first - Offset] = true;
        }
    }
    for (std::size_t I = 0; I < Size; ++I) {
        if (Known[I] && Now[I] == Data[I]) {
            continue;
        }
        // The file joins the group at the first byte that needs planning, so a write that changes
        // nothing adds no step. The step holds an index because a pointer would not outlive the
        // growth of Files.
        if (F == nullptr) {
            Files.push_back({JournalAbsolute(File.Path), Id.Device, Id.Inode, Id.Size, {}});
            F = &Files.back();
            Step S{JournalKind::Write, 0, {}, {}, {}, 0};
            S.File = Files.size() - 1;
            Steps.push_back(S);
        }
        F->Bytes[Offset + I] = Data[I];
    }
}

void JournalGroup::ReadAt(const PlatformFile& File, std::uint64_t Offset, std::uint8_t* Data,
                          std::size_t Size) const {
    const PlannedFile* F = PlannedFor(File);
    if (F == nullptr) {
        FileReadAt(File, Offset, Data, Size);
        return;
    }
    // The end as the group sees it. For a file of 1000 bytes with 1000 to 1999 planned it is 2000,
    // so a read of 1000 at 1000 is allowed and filled from the plan alone.
    std::uint64_t End = std::max(F->Size, F->Bytes.empty() ? 0 : F->Bytes.rbegin()->first + 1);
    if (Offset + Size > End) {
        // Past the end with the group's writes too: the read-past-end stop.
        FileReadAt(File, Offset, Data, Size);
    }
    std::uint64_t OnDisk = Offset < F->Size ? std::min<std::uint64_t>(Size, F->Size - Offset) : 0;
    if (OnDisk > 0) {
        FileReadAt(File, Offset, Data, static_cast<std::size_t>(OnDisk));
    }
    for (auto At = F->Bytes.lower_bound(Offset); At != F->Bytes.end() && At->first < Offset + Size;
         ++At) {
        Data[At->first - Offset] = At->second;
    }
}

std::uint64_t JournalGroup::FileSize(const PlatformFile& File) const {
    // The global function asks the disk; without the :: this member would call itself.
    std::uint64_t Size = ::FileSize(File);
    const PlannedFile* F = PlannedFor(File);
    if (F != nullptr && !F->Bytes.empty()) {
        // The map is ordered by offset, so its last key plus one is where the planned bytes end.
        // The larger value is kept because a write inside the file does not shorten it.
        Size = std::max(Size, F->Bytes.rbegin()->first + 1);
    }
    return Size;
}

void JournalGroup::AppendLine(std::string_view Path, std::string_view Line) {
    std::string Disk = JournalAbsolute(FileDiskPath(Path));
    std::string Last;
    std::uint64_t Size = PlannedTextSize(Disk, Last);
    std::string Bytes = JournalLineStart(Last) + std::string(Line) + "\r\n";
    Steps.push_back({JournalKind::Append, 0, Disk, "", Bytes, Size});
}

void JournalGroup::Move(std::string_view From, std::string_view To) {
    // Asks for the name as the group leaves it: a target erased or moved away earlier in the group
    // counts as free, and one that a planned append creates does not.
    if (FileExists(To)) {
        RunError(DosAccessDenied, "rename " + FileReportPath(FileDiskPath(From)) + " to " +
                                      FileReportPath(FileDiskPath(To)));
    }
    Steps.push_back({JournalKind::Move, 0, JournalAbsolute(FileDiskPath(From)),
                     JournalAbsolute(FileDiskPath(To)), "", 0});
}

void JournalGroup::Erase(std::string_view Path) {
    Steps.push_back({JournalKind::Erase, 0, JournalAbsolute(FileDiskPath(Path)), "", "", 0});
}

bool JournalGroup::FileExists(std::string_view Path) const {
    std::string Disk = JournalAbsolute(FileDiskPath(Path));
    bool Exists = FileIsRegular(Disk);
    // The steps are replayed in order over the disk's answer, and the last one that touches the
    // name decides. After a planned move from A to B, A is gone and B is there, whatever the disk
    // still shows.
    for (const Step& S : Steps) {
        if (S.Kind != JournalKind::Append && S.Kind != JournalKind::Move &&
            S.Kind != JournalKind::Erase) {
            continue;
        }
        if (JournalSamePath(S.Path, Disk)) {
            Exists = S.Kind == JournalKind::Append;
        } else if (S.Kind == JournalKind::Move && JournalSamePath(S.Target, Disk)) {
            Exists = true;
        }
    }
    return Exists;
}

JournalGroup::Step* JournalGroup::FindUserStep(std::string_view Path, std::uint64_t Id) {
    for (Step& S : Steps) {
        // A user change carries the user's id in Offset, so the kind is tested too; otherwise a
        // step using Offset as a byte position could match by number.
        if (JournalIsUserChange(S.Kind) && S.Offset == Id && S.Path == Path) {
            return &S;
        }
    }
    return nullptr;
}

const JournalGroup::Step* JournalGroup::FindUserStep(std::string_view Path,
                                                     std::uint64_t Id) const {
    return const_cast<JournalGroup*>(this)->FindUserStep(Path, Id);
}

void JournalGroup::ChangeUser(std::string_view Path, std::int64_t Id, JournalKind Kind,
                              int StatusBefore, const std::vector<std::string>& Groups) {
    const std::string Disk = JournalAbsolute(std::string(Path));
    const auto Number = static_cast<std::uint64_t>(Id);
    Step* S = FindUserStep(Disk, Number);
    if (S == nullptr) {
        JournalIdentity Of = JournalIdentityAt(Disk);
        if (!Of.Found) {
            RunError(DosAccessDenied,
                     "journal: cannot tell which file " + FileReportPath(Disk) + " is");
        }
        Steps.push_back(
            {Kind, 0, Disk, "", "", Number, JournalStatusText(StatusBefore), Of.Device, Of.Inode});
        S = &Steps.back();
    } else if (Kind != JournalKind::UserGroupAdd) {
        S->Kind = Kind;
    }
    for (const std::string& Group : Groups) {
        // The commas on both sides make the search match whole names: "ops" is not found in
        // ",sysops,". Listed is rebuilt for each group, so a name given twice in Groups is also
        // added once.
        const std::string Listed = "," + S->Bytes + ",";
        if (Listed.find("," + Group + ",") == std::string::npos) {
            S->Bytes += (S->Bytes.empty() ? "" : ",") + Group;
        }
    }
}

int JournalGroup::PlannedUserStatus(std::string_view Path, std::int64_t Id) const {
    const Step* S =
        FindUserStep(JournalAbsolute(std::string(Path)), static_cast<std::uint64_t>(Id));
    return S != nullptr ? JournalUserStatus(S->Kind) : -1;
}

std::vector<std::string> JournalGroup::PlannedUserGroups(std::string_view Path,
                                                         std::int64_t Id) const {
    const Step* S =
        FindUserStep(JournalAbsolute(std::string(Path)), static_cast<std::uint64_t>(Id));
    if (S == nullptr) {
        return {};
    }
    JournalEntry Entry;
    Entry.New = S->Bytes;
    return JournalUserGroups(Entry);
}

void JournalGroup::ChangeHostRecord(JournalKind Kind, std::string_view Path,
                                    std::string_view Target, std::uint64_t Id, std::string Old,
                                    std::string New) {
    const std::string Disk = JournalAbsolute(FileDiskPath(Path));
    // The identity is taken at planning, so the entry names the file that was there then and not
    // whatever holds the path at the commit.
    JournalIdentity Of = JournalIdentityAt(Disk);
    if (!Of.Found) {
        RunError(DosAccessDenied,
                 "journal: cannot tell which file " + FileReportPath(Disk) + " is");
    }
    const std::string Other = Target.empty() ? "" : JournalAbsolute(FileDiskPath(Target));
    Steps.push_back(
        {Kind, 0, Disk, Other, std::move(New), Id, std::move(Old), Of.Device, Of.Inode});
}

std::vector<std::string> JournalGroup::PlannedHostChanges(std::string_view Path,
                                                          std::uint64_t Id) const {
    const std::string Disk = JournalAbsolute(FileDiskPath(Path));
    std::vector<std::string> Changes;
    for (const Step& S : Steps) {
        // The kinds left out use Offset for something else or leave it 0, so their number could
        // equal Id by chance. Host record changes remain.
        if (S.Offset == Id && S.Kind != JournalKind::Write && !JournalIsUserChange(S.Kind) &&
            S.Kind != JournalKind::Append && S.Kind != JournalKind::Move &&
            S.Kind != JournalKind::Erase && S.Path == Disk) {
            Changes.push_back(S.Bytes);
        }
    }
    return Changes;
}

void JournalGroup::Commit(const JournalPlace& Place) {
    // Built before the lists are cleared, because it reads both. Clearing them here leaves the
    // group empty on the early returns too.
    std::vector<JournalEntry> Made = Entries();
    Files.clear();
    Steps.clear();
    if (Made.empty()) {
        return;
    }
    // A single line appended needs no journal: an append cut short is cut
    // off again by the file layer. Nor does a single user change, one
    // SQLite transaction, made whole or not at all.
    if (Made.size() == 1 &&
        (Made[0].Kind == JournalKind::Append || JournalIsUserChange(Made[0].Kind))) {
        JournalMakeEntry(Made[0]);
        JournalSyncEntries(Made);
        return;
    }
    // A target the door cannot write is found before the first change, so
    // the group stops with nothing of it made; so is a host's lock that
    // another program holds past the time limit.
    std::string Why = JournalUnusable(Made, Place, JournalBoardCheck::Anywhere);
    if (!Why.empty()) {
        RunError(DosAccessDenied, Why);
    }
    // Taken before the journal is written, so a lock that cannot be had leaves no journal behind
    // for a group that was not begun.
    JournalHolds Holds;
    JournalTakeHolds(Made, Place, Holds);
    // The journal is whole under its own name before the first change.
    std::string Bytes = JournalBytes(Made);
    FileCreateWhole(JournalPath(Place), Place.Dir + std::string(TempName),
                    reinterpret_cast<const std::uint8_t*>(Bytes.data()), Bytes.size());
    // The changes under a host's own locks first, those locks then given
    // back before the rest of the group is made (an ENiGMA½ user's change
    // first among them); each entry stands on its own, and recovery judges
    // each alone.
    for (const JournalEntry& E : Made) {
        if (JournalHoldsLocks(E)) {
            JournalMakeEntry(E, Holds);
        }
    }
    Holds = {};
    // Entries already made under the host's locks are passed over, so none is made twice.
    JournalMakeEntries(Made, [](const JournalEntry& E) {
        if (!JournalHoldsLocks(E)) {
            JournalMakeEntry(E);
        }
    });
    // Every change on the disk before the journal that promises it goes.
    JournalSyncEntries(Made);
    ::FileErase(JournalPath(Place));
}

void JournalAppendLineNow(std::string_view Path, std::string_view Line) {
    std::string Disk = JournalAbsolute(FileDiskPath(Path));
    // The last byte comes from the disk alone; lines a group has planned but not yet made do not
    // count here.
    JournalAppendNow(Disk, JournalLineStart(JournalLastByteOf(Disk)) + std::string(Line) + "\r\n");
}
