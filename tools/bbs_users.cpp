/*
 * Finds a caller in USERS.DAT by name and, when asked, adds him to USERS.DAT and USERS.IDX.
 * BbsLookUp takes the board's lock once and hands it to each helper, which fill in one BbsUser
 * between them. FindIn sets its state, a name still Absent may go on to SignUp, and a Present one
 * is then checked for an open NUV case. Commit comes last, after every read and write.
 */
#include "tools/bbs_users.h"

#include "nuv/vote_rules.h"
#include "platform/os/ascii_case.h"
#include "platform/os/files.h"
#include "platform/os/run_error.h"
#include "store/board_lock.h"
#include "store/host_index.h"
#include "store/host_records.h"
#include "store/host_users.h"
#include "store/nuv_record.h"

namespace {

// A linear scan in file order that leaves User untouched when nothing matches, so its default
// state, Absent, is the answer.
void FindIn(const BoardFile& Users, const std::string& Typed, BbsUser& User) {
    const std::uint64_t Count = FileSize(Users.File) / HostUserSize;
    for (std::uint64_t Number = 0; Number < Count; ++Number) {
        HostUserRecord Record = HostReadUser(Users, static_cast<std::uint32_t>(Number));
        if (!AsciiSameIgnoringCase(Record.Name, Typed)) {
            continue;
        }
        if ((Record.StatusSet & HostStatusDeleted) != 0) {
            User.State = BbsUserFile::Deleted;
            // The scan goes on after a deleted match: with record 2 deleted and record 7 live
            // under one name, the result is Present with Number 7.
            continue;
        }
        User.State = BbsUserFile::Present;
        User.Number = static_cast<std::uint32_t>(Number);
        User.Name = Record.Name;
        User.Caller.InUserFile = true;
        User.Caller.Level = Record.SecurityLevel;
        return;
    }
}

// The index gains his handle and his real name, as the host adds them when
// it signs a user up; the board asks for no real name, so both are the name
// he typed.
void SignUp(BoardLock& Lock, std::int16_t NewUserLevel, const std::string& Name, BbsUser& User) {
    BoardFile Users = HostOpenUsers(Lock, FileMode::ReadWrite);
    HostIndexFile Index = HostOpenIndex(Lock, FileMode::ReadWrite);
    // Records count from 0, so the present count is the new record's number: a file of three
    // records gives 3.
    const auto Number = static_cast<std::uint32_t>(FileSize(Users.File) / HostUserSize);
    const std::size_t OldEntries = Index.Entries.size();
    std::vector<std::int32_t> Parents;
    for (HostIndexName Kind : {HostIndexName::Handle, HostIndexName::RealName}) {
        // Both entries are added in memory before anything is written, so a full or damaged index
        // ends the run with both files as they were.
        HostIndexAddition Added = HostIndexAdd(Index.Entries, Name, Number, Kind);
        if (Added.Outcome != HostIndexOutcome::Added) {
            RunError(DosReadFault, "USERS.IDX " + Index.File.File.Path +
                                       (Added.Outcome == HostIndexOutcome::NoRoom
                                            ? " has no room for user " + std::to_string(Number)
                                            : " has a damaged name tree"));
        }
        Parents.push_back(Added.Parent);
    }
    HostUserRecord Record = HostUserNew();
    Record.Name = Name;
    Record.SecurityLevel = static_cast<std::uint8_t>(NewUserLevel);
    Record.SecondLevel = Record.SecurityLevel;
    // The user record is written before the index entries that carry its number.
    HostWriteUser(Users, Number, Record);
    // The new entries at the end first, then the link that hangs each into
    // the tree: an entry no link reaches yet is never looked at.
    for (std::size_t Entry = OldEntries; Entry < Index.Entries.size(); ++Entry) {
        HostWriteIndex(Index.File, static_cast<std::uint32_t>(Entry), Index.Entries[Entry]);
    }
    for (std::int32_t Parent : Parents) {
        // Only parents that were in the file before need writing again. With 6 old entries the new
        // ones are 6 and 7; if 7 hangs under 6, the loop above has already written 6 with that
        // link.
        if (Parent != HostIndexNone && static_cast<std::size_t>(Parent) < OldEntries) {
            HostWriteIndex(Index.File, static_cast<std::uint32_t>(Parent),
                           Index.Entries[static_cast<std::size_t>(Parent)]);
        }
    }
    User.State = BbsUserFile::Present;
    User.Number = Number;
    User.Name = Name;
    User.Caller.InUserFile = true;
    User.Caller.Level = Record.SecurityLevel;
    User.SignedUp = true;
}

// The applicant's own record as the door's callback finds it.
bool HasOpenCase(BoardLock& Lock, const std::string& Name) {
    NuvFile File;
    if (!NuvOpenForReading(Lock, File)) {
        return false;
    }
    for (const NuvRecord& Record : NuvReadRest(File)) {
        // A closed record does not end the search, since a later one of his may still be open.
        if (VoteIsOwnRecord(Record, Name) && !Record.Closed) {
            return true;
        }
    }
    return false;
}

} // namespace

BbsUser BbsLookUp(const Board& Board, std::int16_t NewUserLevel, const std::string& Typed,
                  BbsSignUp Mode) {
    BoardLock Lock(Board);
    BbsUser User;
    {
        // The inner block ends this read-only BoardFile before SignUp opens the same file for
        // writing.
        BoardFile Users = HostOpenUsers(Lock, FileMode::ReadOnly);
        FindIn(Users, Typed, User);
    }
    // A Deleted name is not signed up again, whatever Mode says.
    if (User.State == BbsUserFile::Absent && Mode == BbsSignUp::Yes) {
        SignUp(Lock, NewUserLevel, Typed, User);
    }
    if (User.State == BbsUserFile::Present) {
        // Uses the name as USERS.DAT spells it, not as it was typed.
        User.Caller.OpenCase = HasOpenCase(Lock, User.Name);
    }
    Lock.Commit();
    return User;
}
