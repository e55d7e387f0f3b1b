#pragma once
// The group of changes one hold of the node lock plans (store/board_lock.h):
// record writes, answer files moved or erased, lines appended to the log and
// the blacklist, an ENiGMA½ user given groups, activated or disabled, a
// host's record changed under its own locks. Until the group is committed
// nothing is made; reads through it see the planned changes. Commit takes
// the host's locks the group needs, puts the whole group into the journal
// QUORIX.JNL (every entry with its file's identity and size, the bytes it
// replaces and the bytes it writes, a checksum over all of it), then makes
// the changes - those under a host's locks first, the locks then given back,
// the rest in order - and erases the journal after the last. A group that is
// never committed makes nothing. A run that ends between leaves the journal for the next run to
// finish (store/journal_recovery.h).
#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "platform/os/files.h"
#include "store/journal_files.h"

class JournalGroup {
  public:
    // Writes Size bytes at Offset: only the bytes that differ from what the
    // file holds, with the group's earlier writes, are planned.
    void WriteAt(const PlatformFile& File, std::uint64_t Offset, const std::uint8_t* Data,
                 std::size_t Size);
    // Reads as FileReadAt does, with the group's planned writes in place.
    void ReadAt(const PlatformFile& File, std::uint64_t Offset, std::uint8_t* Data,
                std::size_t Size) const;
    // The file's size with the group's planned writes.
    std::uint64_t FileSize(const PlatformFile& File) const;
    // Appends Line and a CR LF to the text file at Path (created when
    // absent), after a CR LF of its own when the file does not end in one.
    void AppendLine(std::string_view Path, std::string_view Line);
    // Moves a file to a name that is free; erases a file.
    void Move(std::string_view From, std::string_view To);
    void Erase(std::string_view Path);
    // Path names a regular file, with the group's moves, erasures and
    // appends.
    bool FileExists(std::string_view Path) const;
    // Sets the account_status of the ENiGMA½ user Id in the database at
    // Path (UserActivate or UserDisable; UserGroupAdd leaves it) and adds
    // him to Groups, at the commit, in one SQLite transaction. StatusBefore
    // is his status as read now (-1 for none). A later change of the same
    // user in the group takes the earlier one's place (a group added keeps
    // an earlier status change), its groups added to the earlier ones, and
    // keeps its status before: the user gets one change.
    void ChangeUser(std::string_view Path, std::int64_t Id, JournalKind Kind, int StatusBefore,
                    const std::vector<std::string>& Groups);
    // The status the group sets for user Id in the database at Path, or -1
    // when it sets none; the groups it adds him to.
    int PlannedUserStatus(std::string_view Path, std::int64_t Id) const;
    std::vector<std::string> PlannedUserGroups(std::string_view Path, std::int64_t Id) const;
    // A change of record Id of a host's file at Path that the entry kind
    // Kind makes at the commit under the host's own locks, on the record as
    // it is then: Old is what its fields held when planned, New the change,
    // Target another file of the host's the change touches ("" for none).
    void ChangeHostRecord(JournalKind Kind, std::string_view Path, std::string_view Target,
                          std::uint64_t Id, std::string Old, std::string New);
    // The changes the group plans for record Id of Path, in order.
    std::vector<std::string> PlannedHostChanges(std::string_view Path, std::uint64_t Id) const;

    // Makes the group's changes through the journal at Place; the group is
    // empty afterwards.
    void Commit(const JournalPlace& Place);

  private:
    // A file the group writes: its identity and size when first planned,
    // and every byte the group changes in it (offset -> new byte).
    struct PlannedFile {
        std::string Path;
        std::uint64_t Device = 0, Inode = 0, Size = 0;
        std::map<std::uint64_t, std::uint8_t> Bytes;
    };
    // One change in the order planned; a Write names its file, whose bytes
    // all go where its first write was planned. A user change keeps the
    // status before (Old), the groups (Bytes, comma-separated) and the
    // database file's identity.
    struct Step {
        JournalKind Kind;
        std::size_t File = 0;
        std::string Path, Target, Bytes;
        std::uint64_t Offset = 0;
        std::string Old{};
        std::uint64_t Device = 0, Inode = 0;
    };
    Step* FindUserStep(std::string_view Path, std::uint64_t Id);
    const Step* FindUserStep(std::string_view Path, std::uint64_t Id) const;

    PlannedFile* FindPlanned(std::uint64_t Device, std::uint64_t Inode);
    const PlannedFile* PlannedFor(const PlatformFile& File) const;
    std::uint64_t PlannedTextSize(const std::string& Disk, std::string& LastByte) const;
    std::vector<JournalEntry> Entries() const;

    std::vector<PlannedFile> Files;
    std::vector<Step> Steps;
};

// Appends Line as AppendLine does, at once, with no group: for recovery's
// reports, made while the group of the hold is not yet open.
void JournalAppendLineNow(std::string_view Path, std::string_view Line);
