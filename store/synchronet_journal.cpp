/*
 * Makes journaled changes to Synchronet user records in two steps, and settles those an
 * interrupted call left behind. SbbsJournalHold opens the files and takes the locks through
 * HeldFor, which keeps them in the caller's JournalHolds under the path of user.tab.
 * SbbsJournalMake finds the same Held there and writes through MakeHeld, so the holds must last
 * until the group's changes are made. SbbsJournalFinish takes holds of its own, compares the
 * record with the plan and calls MakeHeld only where the change is still to be made.
 */
#include "store/synchronet_journal.h"

#include <algorithm>
#include <map>
#include <unistd.h>

#include "platform/os/files.h"
#include "platform/os/run_error.h"
#include "store/synchronet_locks.h"
#include "store/synchronet_records.h"
#include "store/synchronet_users.h"

namespace {

// What a group holds of one user.tab: the files open for writing and the
// locks on them, given back before the files close.
struct Held {
    // Keep the files declared before the locks: members are destroyed from the last to the first,
    // and that is what gives the locks back while the files are still open.
    PlatformFile Users, Names, Nodes;
    std::map<std::uint64_t, SbbsLock> Records;
    SbbsLock NameFile;
    std::map<std::size_t, SbbsLock> NodeRecords;
    std::map<std::uint64_t, int> NodeOf; // user -> node (from 0), -1 for none
};

std::string NamesPathOf(const JournalEntry& E) {
    return E.Path.substr(0, E.Path.rfind('/') + 1) + "name.dat";
}

std::string Who(const JournalEntry& E) {
    return "Synchronet user " + std::to_string(E.Offset) + " in " + FileReportPath(E.Path);
}

// The result of the parse is dropped because SbbsJournalPlausible refuses an entry whose New does
// not parse; call this only for entries that passed it.
SbbsChange ChangeOf(const JournalEntry& E) {
    SbbsChange Change;
    (void)SbbsChangeFrom(E.New, Change);
    return Change;
}

// Users count from 1: user 2's record starts at (2 - 1) * 1000 = 1000. An offset of 0 would wrap
// round, which SbbsJournalPlausible rules out.
std::uint64_t RecordAt(const JournalEntry& E) {
    return (E.Offset - 1) * SbbsRecordSize;
}

bool Writable(const std::string& Path) {
    return ::access(Path.c_str(), W_OK) == 0;
}

// Opens and locks what this entry needs and is not held yet, so it can be called again for the
// same entry, or for another user of the same user.tab, without taking a lock twice.
Held& HeldFor(const JournalEntry& E, const JournalPlace& Place, JournalHolds& Holds) {
    std::shared_ptr<void>& Slot = Holds.Held["synchronet " + E.Path];
    if (!Slot) {
        auto H = std::make_shared<Held>();
        H->Users = FileOpen(E.Path, FileMode::ReadWrite);
        // Asked of the open descriptor, not the path, so the file checked is the very one that
        // will be locked and written.
        const JournalIdentity Id = JournalIdentityOf(H->Users.Fd);
        if (!Id.Found || Id.Device != E.Device || Id.Inode != E.Inode) {
            RunError(DosAccessDenied, "journal: " + FileReportPath(E.Path) +
                                          " was replaced by another file while the node lock was "
                                          "held");
        }
        SbbsCheckUsersLayout(H->Users);
        // Stored only after the identity and layout checks, so a Held found in the slot has passed
        // both.
        Slot = H;
    }
    Held& H = *static_cast<Held*>(Slot.get());
    const int WaitMs = Place.HostLockWaitMs > 0 ? Place.HostLockWaitMs : SbbsLockWaitMs;
    if (H.Records.count(E.Offset) == 0) {
        H.Records.emplace(E.Offset, SbbsLock::Take(H.Users, SbbsLockKind::Write, RecordAt(E),
                                                   SbbsRecordSize, WaitMs, Who(E)));
    }
    if (ChangeOf(E).What == SbbsChange::Remove && !H.NameFile.Held()) {
        H.Names = FileOpen(NamesPathOf(E), FileMode::ReadWrite);
        H.NameFile = SbbsLock::Take(H.Names, SbbsLockKind::Write, 0, 0, WaitMs, H.Names.Path);
        SbbsCheckNamesLayout(H.Names);
    }
    if (!E.Target.empty() && H.NodeOf.count(E.Offset) == 0) {
        if (H.Nodes.Fd < 0) {
            H.Nodes = FileOpen(E.Target, FileMode::ReadWrite);
            SbbsCheckNodesLayout(H.Nodes);
        }
        std::string Bytes(FileSize(H.Nodes), '\0');
        if (!Bytes.empty()) {
            FileReadAt(H.Nodes, 0, reinterpret_cast<std::uint8_t*>(Bytes.data()), Bytes.size());
        }
        const int Node = SbbsNodeOfUser(Bytes, static_cast<std::uint32_t>(E.Offset));
        // Kept even when it is -1, so a user who is not online is not searched for again.
        H.NodeOf[E.Offset] = Node;
        const auto At = static_cast<std::size_t>(Node);
        if (Node >= 0 && H.NodeRecords.count(At) == 0) {
            H.NodeRecords.emplace(
                At, SbbsLock::Take(H.Nodes, SbbsLockKind::Write, At * SbbsNodeSize, SbbsNodeSize,
                                   WaitMs, H.Nodes.Path + " node " + std::to_string(Node + 1)));
        }
    }
    return H;
}

// The node where the user is online reads him again; it is his still, as
// the lock on its record keeps it.
void FlagNode(Held& H, std::uint64_t User) {
    const auto Found = H.NodeOf.find(User);
    if (Found == H.NodeOf.end() || Found->second < 0) {
        return;
    }
    const std::uint64_t At = static_cast<std::uint64_t>(Found->second) * SbbsNodeSize;
    std::uint8_t Bytes[SbbsNodeSize];
    FileReadAt(H.Nodes, At, Bytes, SbbsNodeSize);
    SbbsNode Node = SbbsNodeDecode(Bytes);
    // The node was found by reading node.dab before its record was locked, so he may have logged
    // off in between; the record is read again under the lock and left alone if it is no longer
    // his.
    if (Node.UserOn != User || (Node.Status != SbbsNodeInUse && Node.Status != SbbsNodeQuiet)) {
        return;
    }
    Node.Misc |= SbbsNodeUserData;
    SbbsNodeEncode(Node, Bytes);
    FileWriteAt(H.Nodes, At, Bytes, SbbsNodeSize);
}

// The change made on the record as it is now, under the locks held.
void MakeHeld(const JournalEntry& E, Held& H) {
    const auto Number = static_cast<std::uint32_t>(E.Offset);
    std::string Bytes;
    if (!SbbsReadRecordBytes(H.Users, Number, Bytes)) {
        RunError(DosReadFault, Who(E) + ": user.tab ends before the record");
    }
    SbbsRecord Record = SbbsDecodeOrStop(H.Users, Number, Bytes);
    const SbbsChange Change = ChangeOf(E);
    SbbsApply(Change, Record);
    const std::optional<std::string> New = SbbsEncode(Record);
    if (!New) {
        RunError(DosWriteFault, Who(E) + ": the changed record would not fit in 999 bytes");
    }
    // With nothing to change, neither name.dat nor the node is touched.
    if (*New == Bytes) {
        return;
    }
    if (Change.What == SbbsChange::Remove) {
        // As del_user: the name goes from name.dat before the record is
        // marked.
        const std::uint64_t Slot = (E.Offset - 1) * SbbsSlotSize;
        // A name.dat that ends before this user's slot has no name to blank, and writing there
        // would lengthen it. Blanking first also matters to recovery: if the call stops between
        // the two writes, the record still shows its old fields and SbbsJournalFinish does both
        // again. The other way round it would take the deletion as made and leave the name.
        if (Slot + SbbsSlotSize <= FileSize(H.Names)) {
            const std::string Blank = SbbsSlotBytes("");
            FileWriteAt(H.Names, Slot, reinterpret_cast<const std::uint8_t*>(Blank.data()),
                        Blank.size());
        }
    }
    FileWriteAt(H.Users, RecordAt(E), reinterpret_cast<const std::uint8_t*>(New->data()),
                New->size());
    FlagNode(H, E.Offset);
}

} // namespace

bool SbbsJournalPlausible(const JournalEntry& E) {
    SbbsChange Change;
    if (E.Offset == 0 || !SbbsChangeFrom(E.New, Change) ||
        (!E.Target.empty() && E.Target[0] != '/')) {
        return false;
    }
    const auto Tabs = static_cast<std::size_t>(std::count(E.Old.begin(), E.Old.end(), '\t'));
    // Old holds the changed fields joined by tabs, so three fields have two tabs.
    // SbbsJournalFinish splits it by this count, and a field short would be read as empty.
    return Tabs + 1 == SbbsChangedFields(Change.What).size();
}

void SbbsJournalHold(const JournalEntry& E, const JournalPlace& Place, JournalHolds& Holds) {
    (void)HeldFor(E, Place, Holds);
}

void SbbsJournalMake(const JournalEntry& E, JournalHolds& Holds) {
    // After SbbsJournalHold for the same entry, HeldFor finds the locks in Holds and waits for
    // none, so the default place has no effect.
    MakeHeld(E, HeldFor(E, JournalPlace{}, Holds));
}

void SbbsJournalFinish(const JournalEntry& E, const JournalPlace& Place,
                       const JournalReport& Report) {
    JournalHolds Holds;
    Held& H = HeldFor(E, Place, Holds);
    const auto Number = static_cast<std::uint32_t>(E.Offset);
    std::string Bytes;
    SbbsRecord Now;
    if (!SbbsReadRecordBytes(H.Users, Number, Bytes) || !SbbsDecode(Bytes, Now)) {
        if (Report) {
            Report(std::string(JournalFileName) + ": " + Who(E) +
                   " is not there as it was, left alone");
        }
        return;
    }
    const SbbsChange Change = ChangeOf(E);
    // The fields as planned on, and as the change leaves them.
    SbbsRecord Planned = Now;
    const std::vector<std::size_t>& Fields = SbbsChangedFields(Change.What);
    std::string_view Old = E.Old;
    for (std::size_t Field : Fields) {
        const std::size_t Tab = Old.find('\t');
        Planned.Fields[Field] = std::string(Old.substr(0, Tab));
        Old.remove_prefix(Tab == std::string_view::npos ? Old.size() : Tab + 1);
    }
    SbbsApply(Change, Planned);
    const std::string NowText = SbbsFieldsText(Change.What, Now);
    // The change is already in the record: made before the interruption, or by an earlier
    // recovery.
    if (NowText == SbbsFieldsText(Change.What, Planned)) {
        return;
    }
    // Still as planned on, so the change is made under the locks taken above. A level of 5 when
    // planned that is 7 now matches neither text and falls through to the report.
    if (NowText == E.Old) {
        MakeHeld(E, H);
        return;
    }
    if (Report) {
        Report(std::string(JournalFileName) + ": " + Who(E) + " was changed since, left alone");
    }
}

std::string SbbsJournalUnusable(const JournalEntry& E) {
    const std::string Shown = FileReportPath(E.Path);
    const JournalIdentity Now = JournalIdentityAt(E.Path);
    // Identity comes first, so that a complaint about write access is about the file the entry was
    // written for.
    if (!Now.Found || Now.Device != E.Device || Now.Inode != E.Inode) {
        return "it was written for another file than " + Shown + " is now";
    }
    if (!Writable(E.Path)) {
        return "the door cannot write " + Shown;
    }
    if (ChangeOf(E).What == SbbsChange::Remove && !Writable(NamesPathOf(E))) {
        return "the door cannot write " + FileReportPath(NamesPathOf(E));
    }
    if (!E.Target.empty() && !Writable(E.Target)) {
        return "the door cannot write " + FileReportPath(E.Target);
    }
    return "";
}

void SbbsJournalDurable(const JournalEntry& E, JournalDurable& Sync) {
    // Names the files MakeHeld may write for this entry, on the same conditions under which
    // HeldFor opens them.
    Sync.Files.insert(E.Path);
    if (ChangeOf(E).What == SbbsChange::Remove) {
        Sync.Files.insert(NamesPathOf(E));
    }
    if (!E.Target.empty()) {
        Sync.Files.insert(E.Target);
    }
}
