/*
 * Makes a Synchronet user base serve as the door's host: finds applicants by name, reads their
 * standing and plans their validation or deletion. SbbsSettle comes first, since it works out the
 * user directory from main.ini. SbbsValidate and SbbsRemove do not write user.tab themselves; they
 * look the user up in name.dat, bring his record up to date with what the lock's group has
 * planned, and add one more change to that plan. The check functions look at the same files but
 * report findings. Callers reach nearly all of this through the SynchronetHost table.
 */
#include "store/synchronet_host.h"

#include <charconv>
#include <ctime>
#include <unordered_map>

#include "platform/os/files.h"
#include "platform/os/run_error.h"
#include "store/synchronet_locks.h"
#include "store/synchronet_users.h"

namespace {

// A wait of 0 or less means that none was set, and the default holds.
int WaitOf(const Board& B) {
    return B.Host.LockWaitMs > 0 ? B.Host.LockWaitMs : SbbsLockWaitMs;
}

std::int64_t UtcNow() {
    return static_cast<std::int64_t>(std::time(nullptr));
}

// The user base's files, there to be read: a stop (error 2) naming the
// first that is not.
SbbsFiles FilesOrStop(const Board& B) {
    // UserDir is empty when SbbsSettle found no main.ini, so that file is turned to before paths
    // in the user directory are looked at.
    if (B.Host.UserDir.empty()) {
        (void)SbbsReadMainIniOf(B.Host);
    }
    const SbbsFiles F = SbbsFilesOf(B.Host);
    // node.dab is not among these, since a board may do without it; NodesChecked deals with that
    // file.
    for (const std::string* Path : {&F.Users, &F.Names}) {
        if (!FileIsRegular(*Path)) {
            RunError(DosFileNotFound, "open " + FileReportPath(FileDiskPath(*Path)) +
                                          ", in the Synchronet data directory main.ini names");
        }
    }
    return F;
}

// node.dab, when the board has one, checked before anything is planned.
std::string NodesChecked(const SbbsFiles& F) {
    // The empty string stands for a board without node.dab and goes into the plan as it is.
    if (!FileIsRegular(F.Nodes)) {
        return "";
    }
    PlatformFile Nodes = FileOpen(F.Nodes, FileMode::ReadOnly);
    SbbsCheckNodesLayout(Nodes);
    return F.Nodes;
}

// Whether the group plans the deletion of user Number already.
bool RemovalPlanned(BoardLock& Lock, const SbbsFiles& F, std::uint32_t Number) {
    // Planned changes are kept as text, so each is parsed again; one that does not parse is passed
    // over.
    for (const std::string& Text : Lock.Changes().PlannedHostChanges(F.Users, Number)) {
        SbbsChange Change;
        if (SbbsChangeFrom(Text, Change) && Change.What == SbbsChange::Remove) {
            return true;
        }
    }
    return false;
}

// The live user of Name as Synchronet's matchuser finds him: the first
// slot of name.dat whose alias matches, the users this group deletes left
// out. 0 for none.
std::uint32_t FindLive(BoardLock& Lock, const SbbsFiles& F, std::string_view Name) {
    const std::string Names = SbbsReadNames(F.Names, WaitOf(Lock.Files()));
    const std::size_t Count = Names.size() / SbbsSlotSize;
    for (std::size_t I = 0; I < Count; ++I) {
        const std::string Alias =
            SbbsSlotAlias(std::string_view(Names).substr(I * SbbsSlotSize, SbbsSlotSize));
        const auto Number = static_cast<std::uint32_t>(I + 1);
        // An empty alias is a slot without a user. The plan is searched last, only for a slot
        // whose name matches; if that user is to be removed, the search goes on to a later slot of
        // the same name.
        if (!Alias.empty() && SbbsNamesMatch(Alias, Name) && !RemovalPlanned(Lock, F, Number)) {
            return Number;
        }
    }
    return 0;
}

// User Number's record as the group leaves it: read under its read lock,
// the group's earlier changes of him made on it.
SbbsRecord RecordAsPlanned(BoardLock& Lock, const SbbsFiles& F, std::uint32_t Number, bool& There) {
    PlatformFile Users = FileOpen(F.Users, FileMode::ReadOnly);
    std::string Bytes;
    There = SbbsReadRecordLocked(Users, Number, WaitOf(Lock.Files()), Bytes);
    // The empty record returned here says nothing about the user, so callers must look at There
    // before they use it.
    if (!There) {
        return {};
    }
    SbbsRecord Record = SbbsDecodeOrStop(Users, Number, Bytes);
    // Without these changes, a second decision on the same user in one group would start from the
    // file's state and lose sight of the first.
    for (const std::string& Text : Lock.Changes().PlannedHostChanges(F.Users, Number)) {
        SbbsChange Change;
        if (SbbsChangeFrom(Text, Change)) {
            SbbsApply(Change, Record);
        }
    }
    return Record;
}

// Before must already hold the group's earlier changes, as RecordAsPlanned returns it, or both the
// trial and the fields noted in the plan would be out of date.
void Plan(BoardLock& Lock, const SbbsFiles& F, std::uint32_t Number, const SbbsRecord& Before,
          const SbbsChange& Change) {
    // A trial on a copy: encoding it shows whether the changed record still fits. The copy is then
    // dropped, as the plan holds the change and not finished bytes.
    SbbsRecord After = Before;
    SbbsApply(Change, After);
    if (!SbbsEncode(After)) {
        RunError(DosWriteFault, FileReportPath(FileDiskPath(F.Users)) + " record " +
                                    std::to_string(Number) +
                                    " would not fit in 999 bytes changed; nothing was written");
    }
    // The plan gets the fields as they were beside the change itself. NodesChecked runs while the
    // arguments are made, so a node.dab of a wrong layout is met before the change is added.
    Lock.Changes().ChangeHostRecord(JournalKind::SbbsUser, F.Users, NodesChecked(F), Number,
                                    SbbsFieldsText(Change.What, Before), SbbsChangeText(Change));
}

HostPromptTexts SbbsStartUp(const Board& B) {
    (void)FilesOrStop(B);
    // The prompts are constants here, so start-up needs the user base only to be there.
    return {std::string(SbbsPausePrompt), std::string(SbbsContinuePrompt)};
}

// Adds one standing for each name that Table lacks. A name with a slot in name.dat costs one
// locked record read; the others are looked for among the deleted users of user.tab. The standings
// show the files as they are, without changes still in the group's plan.
void SbbsReadStandings(BoardLock& Lock, std::int16_t NewUserLevel,
                       const std::vector<std::string>& Names, HostStandingTable& Table) {
    const SbbsFiles F = FilesOrStop(Lock.Files());
    const int WaitMs = WaitOf(Lock.Files());
    const std::string Slots = SbbsReadNames(F.Names, WaitMs);
    // The names asked for by the key Synchronet matches on, each given the
    // first live slot of name.dat whose alias has that key: one read of
    // name.dat for the whole pass.
    std::unordered_map<std::string, std::uint32_t> SlotOfKey;
    // Names with the same key share one entry, and 0 means that no slot has been found yet.
    for (const std::string& Name : Names) {
        SlotOfKey.emplace(SbbsNameKey(Name), 0);
    }
    // A slot without an alias would otherwise match a name whose key is empty. It goes before Left
    // takes the size, or the loop would wait for a key that should not be found.
    SlotOfKey.erase("");
    // Left counts the keys still without a slot, so the scan ends early: with two keys found in
    // slots 3 and 10, slot 11 is not read.
    for (std::size_t I = 0, Left = SlotOfKey.size(); I < Slots.size() / SbbsSlotSize && Left > 0;
         ++I) {
        const auto Wanted = SlotOfKey.find(SbbsNameKey(
            SbbsSlotAlias(std::string_view(Slots).substr(I * SbbsSlotSize, SbbsSlotSize))));
        // The test for 0 keeps the first slot when an alias comes up twice, and keeps Left from
        // being counted down twice for one key.
        if (Wanted != SlotOfKey.end() && Wanted->second == 0) {
            Wanted->second = static_cast<std::uint32_t>(I + 1);
            --Left;
        }
    }
    PlatformFile Users = FileOpen(F.Users, FileMode::ReadOnly);
    SbbsCheckUsersLayout(Users);
    // A deleted user is in user.tab alone: read whole once, when needed.
    std::optional<std::string> All;
    for (const std::string& Name : Names) {
        // The index goes by the name as spelled, so a repeated name is passed over, and so is one
        // from an earlier call with the same table.
        if (Table.Index.count(Name) != 0) {
            continue;
        }
        HostStanding S;
        const auto Slot = SlotOfKey.find(SbbsNameKey(Name));
        if (const std::uint32_t Number = Slot != SlotOfKey.end() ? Slot->second : 0) {
            std::string Bytes;
            // If the record cannot be had, S keeps its defaults. The name had a slot, so the
            // deleted users are not searched for it.
            if (SbbsReadRecordLocked(Users, Number, WaitMs, Bytes)) {
                S = SbbsStandingOf(SbbsDecodeOrStop(Users, Number, Bytes), NewUserLevel);
            }
        } else {
            if (!All) {
                All = FileReadAll(F.Users);
            }
            // The bound is tested on the whole record, so a partial one at the end is left out.
            for (std::size_t At = 0; At + SbbsRecordSize <= All->size(); At += SbbsRecordSize) {
                SbbsRecord Record;
                // A record that does not decode is skipped here, whereas one reached through
                // name.dat stops the program. Of several deleted users with the same alias, the
                // first in the file counts.
                if (SbbsDecode(std::string_view(*All).substr(At, SbbsRecordSize), Record) &&
                    (SbbsHexValue(Record.Fields[SbbsMisc]) & SbbsMiscDeleted) != 0 &&
                    SbbsNamesMatch(Record.Fields[SbbsAlias], Name)) {
                    S = SbbsStandingOf(Record, NewUserLevel);
                    break;
                }
            }
        }
        // The size before push_back is the index the new standing will have, so these two lines
        // must keep their order. A name found nowhere is entered too, with the default standing.
        Table.Index.emplace(Name, Table.Standings.size());
        Table.Standings.push_back(S);
    }
}

// False means that no live user has the applicant's name or that his record is not there; nothing
// is planned then.
bool SbbsValidate(BoardLock& Lock, const NuvRecord& Applicant, char ProfileLetter) {
    const Board& B = Lock.Files();
    const SbbsFiles F = FilesOrStop(B);
    const std::uint32_t Number = FindLive(Lock, F, Applicant.Name);
    if (Number == 0) {
        return false;
    }
    SbbsValSet Set;
    const std::string Why = SbbsValSetFor(ProfileLetter, SbbsReadMainIniOf(B.Host), Set);
    if (!Why.empty()) {
        RunError(DosRangeError, Why);
    }
    bool There = false;
    const SbbsRecord Before = RecordAsPlanned(Lock, F, Number, There);
    if (!There) {
        return false;
    }
    // The time is taken now and kept in the change, so it is the moment of the decision that goes
    // into the plan.
    Plan(Lock, F, Number, Before, {SbbsChange::Validate, Set, UtcNow()});
    return true;
}

bool SbbsRemove(BoardLock& Lock, std::string_view Name, HostDeletion) {
    const SbbsFiles F = FilesOrStop(Lock.Files());
    const std::uint32_t Number = FindLive(Lock, F, Name);
    if (Number == 0) {
        return false;
    }
    bool There = false;
    const SbbsRecord Before = RecordAsPlanned(Lock, F, Number, There);
    if (!There) {
        return false;
    }
    // As del_user: a user deleted already is left as he is.
    if ((SbbsHexValue(Before.Fields[SbbsMisc]) & SbbsMiscDeleted) == 0) {
        Plan(Lock, F, Number, Before, {SbbsChange::Remove, {}, UtcNow()});
    }
    // True says that the user was found, whether his deletion was planned just now or had been
    // made before.
    return true;
}

std::string SbbsProblem(const Board& B) {
    const SbbsFiles F = SbbsFilesOf(B.Host);
    // main.ini comes first, since the paths of the other two depend on the data directory it
    // names. An empty answer means no problem.
    if (!FileIsRegular(F.MainIni)) {
        return FileReportPath(FileDiskPath(F.MainIni)) + " is not there";
    }
    for (const std::string* Path : {&F.Users, &F.Names}) {
        if (!FileIsRegular(*Path)) {
            return FileReportPath(FileDiskPath(*Path)) + " is not there";
        }
    }
    return "";
}

// "synchronet:CTRL", or "synchronet" and $SBBSCTRL; QUORIX_HOST_LOCK_SECONDS.
std::string SbbsReadSetting(std::string_view Shown, std::string_view Place, bool HasPlace,
                            const HostEnvironment& Env, HostSetting& Setting) {
    std::string Dir(HasPlace ? Place : "");
    // A directory written in the setting wins over SBBSCTRL, which is used only when the setting
    // gives none or an empty one.
    if (Dir.empty() && Env.SbbsCtrl != nullptr) {
        Dir = Env.SbbsCtrl;
    }
    if (Dir.empty()) {
        return std::string(Shown) +
               " names no ctrl directory and SBBSCTRL is not set (synchronet:CTRL, the directory "
               "of Synchronet's main.ini)";
    }
    // File names are joined straight onto Directory, so "/sbbs/ctrl" has to become "/sbbs/ctrl/".
    if (Dir.back() != '/') {
        Dir += '/';
    }
    Setting.Directory = Dir;
    Setting.LockWaitMs = SbbsLockWaitMs;
    // A variable that is set but empty counts as not set and leaves the default wait.
    if (Env.LockSeconds != nullptr && *Env.LockSeconds != '\0') {
        const std::string_view Text = Env.LockSeconds;
        int Seconds = 0;
        const auto [End, Error] = std::from_chars(Text.data(), Text.data() + Text.size(), Seconds);
        // End must reach the end of the text, so "30s" is refused although 30 was read; a number
        // too large for int comes back as an error. The limit of 3600 keeps the product in
        // milliseconds at 3600000, well within an int.
        if (Error != std::errc() || End != Text.data() + Text.size() || Seconds < 1 ||
            Seconds > 3600) {
            return (Env.LockSecondsShown.empty() ? "QUORIX_HOST_LOCK_SECONDS=" + std::string(Text)
                                                 : Env.LockSecondsShown) +
                   ": not a number of seconds from 1 to 3600";
        }
        Setting.LockWaitMs = Seconds * 1000;
    }
    return "";
}

// The ctrl directory and the user base's from the root, as main.ini says
// now; a journal changes files in both.
void SbbsSettle(const BoardDirs&, HostSetting& Setting, std::vector<std::string>& JournalDirs) {
    Setting.Directory = BoardDirFromRoot(Setting.Directory);
    // Cleared first, so that without main.ini it stays empty; FilesOrStop and SbbsCheckUsers take
    // that as their sign.
    Setting.UserDir.clear();
    // Replaces whatever the list held. The user directory joins it only when main.ini is there to
    // name one.
    JournalDirs = {Setting.Directory};
    const std::string MainIni = Setting.Directory + std::string(SbbsMainIniName);
    if (FileIsRegular(MainIni)) {
        const SbbsMainIni Ini = SbbsReadMainIni(FileReadAll(MainIni));
        Setting.UserDir = BoardDirFromRoot(SbbsUserDir(Setting.Directory, Ini.DataDir));
        JournalDirs.push_back(Setting.UserDir);
    }
}

std::string SbbsDescribe(const HostSetting& Setting) {
    return "Synchronet user base of " + Setting.Directory + "main.ini" +
           (Setting.UserDir.empty() ? "" : ", in " + Setting.UserDir);
}

CheckFinding Finding(CheckVerdict Verdict, std::string Item, std::string Text) {
    return {Verdict, std::move(Item), std::move(Text)};
}

// Credits and days are named only when they are not 0: set 1 with level 60, no credits and 30 days
// reads "quick-validation set 1 gives level 60, 30 days more".
std::string ValSetText(int N, const SbbsValSet& S) {
    std::string Text =
        "quick-validation set " + std::to_string(N) + " gives level " + std::to_string(S.Level);
    if (S.Credits != 0) {
        Text += ", " + std::to_string(S.Credits) + " credits";
    }
    if (S.ExpireDays != 0) {
        Text += ", " + std::to_string(S.ExpireDays) + " days more";
    }
    return Text;
}

void SbbsCheckStartUp(HostCheck& C, const Board& B) {
    C.Item("main.ini", [&] {
        const SbbsFiles F = SbbsFilesOf(B.Host);
        if (CheckPathKind(F.MainIni) != PathKind::File) {
            C.Found(CheckVerdict::Fail, "main.ini",
                    CheckWhere(F.MainIni) +
                        " is not there (every mode stops at start-up with error 2): QUORIX_HOST "
                        "names Synchronet's ctrl directory, the one that holds main.ini");
            return;
        }
        const SbbsMainIni Ini = SbbsReadMainIni(FileReadAll(F.MainIni));
        // 50 stands in when main.ini gives no new-user level.
        const int Level = Ini.NewUserLevel.value_or(50);
        const std::string Said = "user base in " + CheckWhere(B.Host.UserDir) +
                                 ", new-user level " + std::to_string(Level);
        // The door tells applicants by the level in its own configuration, so a different one here
        // means that new users would not be taken for applicants.
        if (Level != C.Rules.NewUserLevel) {
            C.Found(CheckVerdict::Warn, "main.ini",
                    Said + ", but QUORIX.CFG line 9 says " + std::to_string(C.Rules.NewUserLevel) +
                        ": Synchronet's new users are not the door's applicants; make them the "
                        "same");
        } else {
            C.Found(CheckVerdict::Ok, "main.ini", Said);
        }
        SbbsValSet Set;
        const std::string Why = SbbsValSetFor(C.Rules.ProfileLetter, Ini, Set);
        // This item can give two findings, one for main.ini and one for the set, so a level that
        // differs does not hide a missing set.
        if (!Why.empty()) {
            C.Found(CheckVerdict::Fail, "[valset]",
                    Why + ": validating an applicant stops with "
                          "error 201");
            return;
        }
        // The letter is known to be a digit by now, as SbbsValSetFor has refused anything else;
        // '3' becomes 3.
        const int N = C.Rules.ProfileLetter - '0';
        if (Set.Level <= C.Rules.NewUserLevel) {
            C.Found(CheckVerdict::Warn, "[valset]",
                    ValSetText(N, Set) + ", not above the new-user level " +
                        std::to_string(C.Rules.NewUserLevel) +
                        ": a validated applicant stays at the level of those in limbo");
        } else {
            C.Found(CheckVerdict::Ok, "[valset]", ValSetText(N, Set));
        }
    });
}

// One of the user base's files: there, of whole records, writable, and the
// lock Synchronet's writers take on it free now.
void CheckFile(HostCheck& C, const std::string& Item, const std::string& Path,
               std::string (*Fault)(std::uint64_t), std::uint64_t RecordSize, bool Needed,
               std::string_view Records) {
    // The checks go from presence to size to permission to lock, and each failure ends the item,
    // so one file gives one finding.
    C.Item(Item, [&] {
        const PathKind Kind = CheckPathKind(Path);
        if (Kind != PathKind::File) {
            C.Found(Needed ? CheckVerdict::Fail : CheckVerdict::Warn, Item,
                    CheckWhere(Path) + " is not there" +
                        (Needed ? ": every mode stops at it with error 2"
                                : ": no node is told to read a changed user again"));
            return;
        }
        PlatformFile File = FileOpen(Path, FileMode::ReadOnly);
        const std::uint64_t Size = FileSize(File);
        // Fault gets the size alone and answers with an empty string when it is good. It comes
        // before the count below, which divides by RecordSize.
        if (std::string Why = Fault(Size); !Why.empty()) {
            C.Found(CheckVerdict::Fail, Item,
                    CheckWhere(Path) + " " + Why +
                        ": the door stops with error 100 before it writes a user");
            return;
        }
        if (!CheckWritable(Path, Kind)) {
            C.Found(CheckVerdict::Fail, Item,
                    CheckWhere(Path) +
                        " is not writable by this user: a decision stops with error 5; let the "
                        "BBS's user write it");
            return;
        }
        // A read lock on the whole file: refused while a writer holds any
        // of it.
        const SbbsLock Probe = SbbsLock::TryTake(File, SbbsLockKind::Read, 0, 0);
        C.Found(Probe.Held() ? CheckVerdict::Ok : CheckVerdict::Warn, Item,
                std::to_string(Size / RecordSize) + " " + std::string(Records) + " of " +
                    std::to_string(RecordSize) + " bytes, writable" +
                    (Probe.Held() ? ", no lock of Synchronet's held"
                                  : "; another program holds a write lock in it now (a decision "
                                    "waits for it)"));
    });
}

void SbbsCheckUsers(HostCheck& C, const Board& B) {
    // Empty means that SbbsSettle found no main.ini. SbbsCheckStartUp reports that, and there are
    // no paths to look at here.
    if (B.Host.UserDir.empty()) {
        return;
    }
    const SbbsFiles F = SbbsFilesOf(B.Host);
    CheckFile(C, "user.tab", F.Users, SbbsUserFileFault, SbbsRecordSize, true, "records");
    CheckFile(C, "name.dat", F.Names, SbbsNameFileFault, SbbsSlotSize, true, "slots");
    CheckFile(C, "node.dab", F.Nodes, SbbsNodeFileFault, SbbsNodeSize, false, "nodes");
    C.Item("user.tab records", [&] {
        // The items before this one have reported a missing file or a wrong size, so this one ends
        // without a finding of its own.
        if (!FileIsRegular(F.Users) || !FileIsRegular(F.Names)) {
            return;
        }
        const std::string All = FileReadAll(F.Users);
        const std::string Slots = FileReadAll(F.Names);
        if (!SbbsUserFileFault(All.size()).empty() || !SbbsNameFileFault(Slots.size()).empty()) {
            return;
        }
        // Shared with C.HasUser, which is called after this callback has ended.
        auto Live = std::make_shared<std::vector<std::string>>();
        std::size_t Users = 0, Deleted = 0;
        // The size has passed the fault check, so each step is taken to have a whole record before
        // it. The record at offset 0 is user 1.
        for (std::size_t At = 0; At < All.size(); At += SbbsRecordSize) {
            const std::string_view Bytes = std::string_view(All).substr(At, SbbsRecordSize);
            SbbsRecord Record;
            const std::size_t Number = At / SbbsRecordSize + 1;
            if (!SbbsDecode(Bytes, Record)) {
                C.Found(CheckVerdict::Fail, "user.tab record " + std::to_string(Number),
                        SbbsRecordFault(Bytes) +
                            ": the door stops with error 100 before it changes this user");
                // One bad record does not end the scan: each gets its own finding, and the totals
                // at the end count only the records that could be read.
                continue;
            }
            ++Users;
            const bool Gone = (SbbsHexValue(Record.Fields[SbbsMisc]) & SbbsMiscDeleted) != 0;
            Deleted += Gone;
            // Deleted users are put in as well, so C.HasUser finds their aliases too, much as
            // SbbsReadStandings still finds a deleted user.
            Live->push_back(Record.Fields[SbbsAlias]);
        }
        C.HasUser = [Live](std::string_view Name) {
            // A walk through the list and not a set, because names match by Synchronet's rule and
            // not by equal bytes.
            for (const std::string& Alias : *Live) {
                if (SbbsNamesMatch(Alias, Name)) {
                    return true;
                }
            }
            return false;
        };
        C.Found(CheckVerdict::Ok, "user.tab records",
                std::to_string(Users) + " users as Synchronet writes them, " +
                    std::to_string(Deleted) + " of them deleted");
    });
}

// Judges the character alone. Whether main.ini has a set of that number is left to
// SbbsCheckStartUp.
CheckFinding SbbsProfileLine(char First) {
    if (First >= '0' && First <= '9') {
        return Finding(CheckVerdict::Ok, "QUORIX.CFG line 10",
                       std::string("quick-validation set ") + First);
    }
    return Finding(CheckVerdict::Fail, "QUORIX.CFG line 10",
                   "not a digit 0 to 9: on Synchronet the line names the quick-validation set "
                   "of main.ini's [valset:N], as the user editor numbers them; validating an "
                   "applicant stops with error 201");
}

} // namespace

// Designated initialisers must follow the order in which HostOps declares its members, so a new
// entry has to go in at its declared place.
const HostOps SynchronetHost = {
    .Kind = HostKind::Synchronet,
    .Name = "Synchronet",
    .Word = "synchronet",
    .Form = "synchronet:CTRL",
    .ReadSetting = SbbsReadSetting,
    .Settle = SbbsSettle,
    .Describe = SbbsDescribe,
    .StartUp = SbbsStartUp,
    .ReadStandings = SbbsReadStandings,
    .Validate = SbbsValidate,
    .Remove = SbbsRemove,
    // Synchronet runs /N as its new-user event, for the user it just made.
    .Applicant = nullptr,
    .Problem = SbbsProblem,
    .CheckStartUp = SbbsCheckStartUp,
    .CheckUsers = SbbsCheckUsers,
    .ProfileLine = SbbsProfileLine,
};

HostStanding SbbsStandingOf(const SbbsRecord& Record, std::int16_t NewUserLevel) {
    HostStanding S;
    S.Found = true;
    // A signed 64-bit value keeps the comparison with NewUserLevel signed. With a new-user level
    // of 50, a user of 60 is Above, one of 50 NewUser and one of 20 Below.
    const auto Level = static_cast<std::int64_t>(SbbsDecimalValue(Record.Fields[SbbsLevel]));
    S.Level = Level > NewUserLevel   ? HostLevel::Above
              : Level < NewUserLevel ? HostLevel::Below
                                     : HostLevel::NewUser;
    // Either bit is enough, so an inactive user counts as deleted too. The search through user.tab
    // for deleted users looks at the deleted bit alone.
    S.Deleted = (SbbsHexValue(Record.Fields[SbbsMisc]) & (SbbsMiscDeleted | SbbsMiscInactive)) != 0;
    return S;
}

// Returns an empty string on success and otherwise the reason; Set is written only on success, so
// a caller must look at the answer before using it.
std::string SbbsValSetFor(char ProfileLetter, const SbbsMainIni& Ini, SbbsValSet& Set) {
    if (ProfileLetter < '0' || ProfileLetter > '9') {
        // A character that would not show is given by its number: a space becomes "code 32". The
        // cast to unsigned char keeps a byte such as 200 from being printed as a negative number.
        const std::string Shown =
            ProfileLetter > ' ' && ProfileLetter < 127
                ? std::string(1, ProfileLetter)
                : "code " + std::to_string(static_cast<unsigned char>(ProfileLetter));
        return "quick-validation set " + Shown +
               " in QUORIX.CFG line 10 is not a digit 0 to 9, as Synchronet's user editor "
               "numbers main.ini's [valset:N]";
    }
    // The range test above keeps the index within 0 to 9. An empty entry means that main.ini has
    // no section of that number, which is a different fault from a wrong letter and gets its own
    // text.
    const std::optional<SbbsValSet>& Found =
        Ini.ValSets[static_cast<std::size_t>(ProfileLetter - '0')];
    if (!Found) {
        return std::string("main.ini has no [valset:") + ProfileLetter +
               "], the quick-validation set QUORIX.CFG line 10 names";
    }
    Set = *Found;
    return "";
}
