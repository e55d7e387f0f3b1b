/*
 * Ties each kind of journal entry to the functions that judge, make, finish and sync it, in one
 * constant table that JournalKindOf searches. A commit goes through a row's Make and takes the
 * planned state as given, while recovery goes through its Finish, which looks at the disk first,
 * so an entry already made does no harm when met again. The Unusable functions return a reason as
 * text and change nothing. The Durable functions only collect paths in sets and sync nothing
 * themselves.
 */
#include "store/journal_kinds.h"

#include <algorithm>
#include <array>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/os/files.h"
#include "platform/os/run_error.h"
#include "store/journal_files.h"
#include "store/journal_users.h"
#include "store/synchronet_journal.h"

namespace {

// The file at Path is the one the entry was planned on.
bool SameFile(const JournalEntry& E, const JournalIdentity& Id) {
    // Device and inode are compared together, since an inode number is unique only within one file
    // system. An identity that was not found matches no entry.
    return Id.Found && Id.Device == E.Device && Id.Inode == E.Inode;
}

// access() answers for the real user id. Given a directory, it tells whether names can be made in
// it, which AppendUnusable relies on.
bool Writable(const std::string& Path) {
    return ::access(Path.c_str(), W_OK) == 0;
}

// Something that is not a regular file has the name.
bool PathTaken(const std::string& Path) {
    // A regular file would give true here as well; AppendUnusable asks only after FileIsRegular
    // has said no.
    struct stat Info {};
    return ::stat(Path.c_str(), &Info) == 0;
}

// Calling an empty std::function throws, so without a reporter the message is dropped.
void Tell(const JournalReport& Report, const std::string& Message) {
    if (Report) {
        Report(Message);
    }
}

// Moves and erases are not refused beforehand: their Finish functions look at the paths
// themselves, and a source already gone is an ordinary outcome there.
std::string Nothing(const JournalEntry&) {
    return "";
}

// Old bytes no longer than the new.
bool OldWithinNew(const JournalEntry& E) {
    return E.Old.size() <= E.New.size();
}

// A record write: the bytes it replaces lie inside the file as it was.
bool WritePlausible(const JournalEntry& E) {
    // Offset is held against Size before the subtraction, which is unsigned and would wrap. With
    // Size 100, Offset 96 and 8 new bytes, Old must be the 4 bytes up to the end; at Offset 100 it
    // must be empty, as the write only lengthens the file.
    return OldWithinNew(E) && !E.New.empty() && E.Offset <= E.Size &&
           E.Old.size() == std::min<std::uint64_t>(E.New.size(), E.Size - E.Offset);
}

void WriteMake(const JournalEntry& E, JournalHolds&) {
    PlatformFile File = FileOpen(E.Path, FileMode::ReadWrite);
    // The identity is taken from the open descriptor, not from the path, so the file checked is
    // the very file written below.
    if (!SameFile(E, JournalIdentityOf(File.Fd))) {
        RunError(DosAccessDenied, "journal: " + FileReportPath(E.Path) +
                                      " was replaced by another file while the node lock was held");
    }
    FileWriteAt(File, E.Offset, reinterpret_cast<const std::uint8_t*>(E.New.data()), E.New.size());
    FileClose(File);
}

void WriteFinish(const JournalEntry& E, const JournalPlace&, const JournalReport& Report) {
    PlatformFile File = FileOpen(E.Path, FileMode::ReadWrite);
    std::uint64_t Size = FileSize(File);
    std::string Now;
    // Where the file ends at or before the offset, Now stays empty and the subtraction below
    // cannot wrap. With 100 bytes in the file, Offset 96 and 8 new bytes, 4 bytes are read.
    if (Size > E.Offset) {
        Now.resize(
            static_cast<std::size_t>(std::min<std::uint64_t>(E.New.size(), Size - E.Offset)));
        FileReadAt(File, E.Offset, reinterpret_cast<std::uint8_t*>(Now.data()), Now.size());
    }
    switch (JournalWriteState(E, Now, Size)) {
    case JournalState::Done:
        break;
    // This covers a write cut short too: the whole of New is written again from Offset, not only
    // its missing end.
    case JournalState::Undone:
        FileWriteAt(File, E.Offset, reinterpret_cast<const std::uint8_t*>(E.New.data()),
                    E.New.size());
        break;
    case JournalState::Changed:
        Tell(Report, std::string(JournalFileName) + ": " + FileReportPath(E.Path) + " at byte " +
                         std::to_string(E.Offset) + " was changed since, left alone");
        break;
    }
    FileClose(File);
}

std::string WriteUnusable(const JournalEntry& E) {
    const std::string Shown = FileReportPath(E.Path);
    // The identity comes before the permission, so a path where no file is found is reported as
    // another file and not as one that cannot be written.
    if (!SameFile(E, JournalIdentityAt(E.Path))) {
        return "it was written for another file than " + Shown + " is now";
    }
    if (!Writable(E.Path)) {
        return "the door cannot write " + Shown;
    }
    return "";
}

void AppendMake(const JournalEntry& E, JournalHolds&) {
    JournalAppendNow(E.Path, E.New);
}

void AppendFinish(const JournalEntry& E, const JournalPlace&, const JournalReport&) {
    // A missing file counts as empty, because the append may have been the one to make it.
    std::string Bytes = FileIsRegular(E.Path) ? FileReadAll(E.Path) : "";
    // substr throws when it starts past the end, so a file now shorter than the recorded size
    // gives an empty From.
    std::string_view From =
        E.Offset <= Bytes.size() ? std::string_view(Bytes).substr(E.Offset) : "";
    std::string_view Line = E.New;
    // The line itself, without what went before it to start a line.
    while (!Line.empty() && (Line[0] == '\r' || Line[0] == '\n')) {
        Line.remove_prefix(1);
    }
    if (JournalAppendState(E, From, std::string_view(Bytes).ends_with(Line)) ==
        JournalState::Done) {
        return;
    }
    // Example: New is "\r\nHello\r\n", the recorded size 100, and the file now has 104 bytes
    // ending in "\r\nHe"; only "llo\r\n" is added. A file still of 100 bytes has an empty From,
    // which every text starts with, so all of New is added.
    if (E.Offset <= Bytes.size() && Bytes.size() - E.Offset < E.New.size() &&
        std::string_view(E.New).starts_with(From)) {
        // The append was cut short: its rest.
        JournalAppendNow(E.Path, std::string_view(E.New).substr(From.size()));
    } else {
        // Other bytes stand where the line belongs, so it goes after them. Its line start is
        // chosen anew from the present last byte, as the one in New was meant for the end of the
        // file when planned.
        JournalAppendNow(E.Path, JournalLineStart(JournalLastByteOf(E.Path)) + std::string(Line));
    }
}

std::string AppendUnusable(const JournalEntry& E) {
    // The slash is kept: "/bbs/LOG.TXT" gives "/bbs/".
    std::string Dir = E.Path.substr(0, E.Path.rfind('/') + 1);
    bool Regular = FileIsRegular(E.Path);
    // An existing file must itself be writable; otherwise the name must be free and its directory
    // writable, so that the file can be made.
    if (Regular ? !Writable(E.Path) : PathTaken(E.Path) || !Writable(Dir)) {
        return "the door cannot write " + FileReportPath(E.Path);
    }
    return "";
}

bool MovePlausible(const JournalEntry& E) {
    return OldWithinNew(E) && !E.Target.empty();
}

void MoveMake(const JournalEntry& E, JournalHolds&) {
    FileRename(E.Path, E.Target);
}

void MoveFinish(const JournalEntry& E, const JournalPlace&, const JournalReport& Report) {
    // When the source is not there, none of the branches below is taken: the move counts as made,
    // with nothing to do or report.
    bool From = FileIsRegular(E.Path), To = FileIsRegular(E.Target);
    const JournalIdentity Was = JournalIdentityAt(FileDiskPath(E.Path));
    const JournalIdentity Now = JournalIdentityAt(FileDiskPath(E.Target));
    if (From && !To) {
        FileRename(E.Path, E.Target);
    } else if (From && To && Was.Device == Now.Device && Was.Inode == Now.Inode) {
        // A power cut between the two directories' syncs left the one file
        // under both names: the move is made, its old name goes.
        FileErase(E.Path);
    } else if (From && To) {
        // Two different files hold the names, and renaming would replace the one at Target.
        Tell(Report, std::string(JournalFileName) + ": " + FileReportPath(E.Path) + " not moved, " +
                         FileReportPath(E.Target) + " is taken, left alone");
    }
}

void EraseMake(const JournalEntry& E, JournalHolds&) {
    // A file already gone is no error, which lets EraseFinish use this same function on an entry
    // the commit had made.
    if (FileIsRegular(E.Path)) {
        FileErase(E.Path);
    }
}

void EraseFinish(const JournalEntry& E, const JournalPlace&, const JournalReport&) {
    JournalHolds None;
    EraseMake(E, None);
}

bool StatusTextPlausible(std::string_view Text) {
    // Empty stands for no status, so "-1" is refused, as is "100"; "1" and "12" pass.
    return Text.empty() || (Text.size() <= 2 && std::all_of(Text.begin(), Text.end(), [](char C) {
                                return C >= '0' && C <= '9';
                            }));
}

// An ENiGMA½ user change: a status that is a number, and an activation or
// a group added names a group.
bool UserPlausible(const JournalEntry& E) {
    // Three kinds share this check, and only a disabling may leave New empty.
    return E.Target.empty() && StatusTextPlausible(E.Old) &&
           (E.Kind == JournalKind::UserDisable || !E.New.empty());
}

void UserMake(const JournalEntry& E, JournalHolds&) {
    JournalMakeUserChange(E);
}

void UserFinish(const JournalEntry& E, const JournalPlace&, const JournalReport& Report) {
    // Made again only while the user still holds the status he had: what
    // the sysop did to him since stands.
    switch (JournalUserStateNow(E)) {
    case JournalState::Done:
        break;
    case JournalState::Undone:
        JournalMakeUserChange(E);
        break;
    case JournalState::Changed:
        Tell(Report, std::string(JournalFileName) + ": ENiGMA\xab user " +
                         std::to_string(E.Offset) + " in " + FileReportPath(E.Path) +
                         " was changed since, left alone");
        break;
    }
}

// What each kind needs on the disk before the journal goes.
void WriteDurable(const JournalEntry& E, JournalDurable& Sync) {
    // A record write changes the contents and not the name, so no directory is listed.
    Sync.Files.insert(E.Path);
}

// An append may have made its file.
void AppendDurable(const JournalEntry& E, JournalDurable& Sync) {
    Sync.Files.insert(E.Path);
    Sync.Dirs.insert(E.Path);
}

void MoveDurable(const JournalEntry& E, JournalDurable& Sync) {
    Sync.FirstDirs.insert(E.Target);
    Sync.Dirs.insert(E.Path);
}

void EraseDurable(const JournalEntry& E, JournalDurable& Sync) {
    // No file is left to sync, only the directory that lost the name.
    Sync.Dirs.insert(E.Path);
}

// SQLite's own transaction is on the disk once it is made.
void UserDurable(const JournalEntry&, JournalDurable&) {}

// The values follow the order of JournalKindOps' fields; rows that stop early take the defaults
// None and -1. The size must grow with each new row: too large a number would compile and leave a
// row of null functions. Only Hold may be null, as recovery calls Finish without a test.
constexpr std::array<JournalKindOps, 8> Kinds = {{
    {JournalKind::Write, WritePlausible, nullptr, WriteMake, WriteFinish, WriteUnusable,
     WriteDurable},
    {JournalKind::Append, OldWithinNew, nullptr, AppendMake, AppendFinish, AppendUnusable,
     AppendDurable},
    {JournalKind::Move, MovePlausible, nullptr, MoveMake, MoveFinish, Nothing, MoveDurable},
    {JournalKind::Erase, OldWithinNew, nullptr, EraseMake, EraseFinish, Nothing, EraseDurable},
    {JournalKind::UserActivate, UserPlausible, nullptr, UserMake, UserFinish, JournalUserUnusable,
     UserDurable, JournalUserPart::Status, 2},
    {JournalKind::UserDisable, UserPlausible, nullptr, UserMake, UserFinish, JournalUserUnusable,
     UserDurable, JournalUserPart::Status, 0},
    {JournalKind::UserGroupAdd, UserPlausible, nullptr, UserMake, UserFinish, JournalUserUnusable,
     UserDurable, JournalUserPart::Groups, -1},
    {JournalKind::SbbsUser, SbbsJournalPlausible, SbbsJournalHold, SbbsJournalMake,
     SbbsJournalFinish, SbbsJournalUnusable, SbbsJournalDurable},
}};

} // namespace

// The pointer leads into the constant table and stays good for the whole run; the caller does not
// own it.
const JournalKindOps* JournalKindOf(JournalKind Kind) {
    for (const JournalKindOps& Ops : Kinds) {
        if (Ops.Kind == Kind) {
            return &Ops;
        }
    }
    return nullptr;
}
