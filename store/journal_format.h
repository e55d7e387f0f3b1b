#pragma once
// A journal's entries and its bytes on disk, and what recovery makes of one
// entry given what the file holds now: no file is touched here.
//
// QUORIX.JNL is "QXJ3", the number of entries, each entry, a checksum over
// everything before it and "QXJ$"; every number 8 bytes little-endian,
// every text its length and its bytes. The kinds of an ENiGMA½ user's
// change came later, in the same layout: a journal of the earlier kinds
// reads as it always did.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

inline constexpr std::string_view JournalFileName = "QUORIX.JNL";

// One entry of a journal.
enum class JournalKind : std::uint8_t {
    Write = 'W',
    Append = 'A',
    Move = 'M',
    Erase = 'E',
    // An ENiGMA½ user activated (account_status 2) or disabled (0) in the
    // SQLite database at Path, and added to the groups New names; or added
    // to them alone, his account_status left as it is.
    UserActivate = 'V',
    UserDisable = 'D',
    UserGroupAdd = 'G',
    // A Synchronet user's record in user.tab at Path changed at the commit
    // under Synchronet's own locks: Offset the user's number, Old the
    // fields the change reads as they were when planned (TAB-separated),
    // New the change (store/synchronet_records.h), Target node.dab ("" for
    // none). Device and Inode are user.tab's.
    SbbsUser = 'S',
};
// The ENiGMA½ user kinds, and the account_status each sets (-1: none).
bool JournalIsUserChange(JournalKind Kind);
int JournalUserStatus(JournalKind Kind);

struct JournalEntry {
    JournalKind Kind = JournalKind::Write;
    std::string Path{};   // disk path from the root; the source of a move
    std::string Target{}; // a move's new name
    // Write: the file's identity and size when the group was planned.
    std::uint64_t Device = 0, Inode = 0, Size = 0;
    // Write: where, what is there now (shorter where the write lengthens
    // the file) and what goes there. Append: Offset is the file's size
    // before, New the bytes appended. A user change: Offset is the user's
    // id, Old his account_status when the change was planned (in decimal,
    // "" for none), New the groups he joins, separated by commas (a group's
    // name holds none). Device and Inode are the database file's.
    std::uint64_t Offset = 0;
    std::string Old{}, New{};
};
// A whole journal's bytes, and the entries back; false for a journal torn,
// foreign or damaged (its checksum).
std::string JournalBytes(const std::vector<JournalEntry>& Entries);
bool JournalParse(std::string_view Bytes, std::vector<JournalEntry>& Entries);

// What recovery finds of one entry on disk.
enum class JournalState {
    Done,    // the change is there
    Undone,  // the change is not there (or was cut short): make it
    Changed, // something else is there: leave it
};
// A write: the bytes now at its offset (up to New's length, shorter where
// the file ends) and the file's size.
JournalState JournalWriteState(const JournalEntry& Entry, std::string_view Now,
                               std::uint64_t SizeNow);
// An append: the file's bytes from the recorded size on, and whether the
// file ends with the line.
JournalState JournalAppendState(const JournalEntry& Entry, std::string_view FromOffset,
                                bool EndsWithLine);
// A user change: whether the user is in the database, his account_status now
// (-1 for none) and whether he is in every group the entry names. Made: the
// entry's status (a group added sets none) and groups; not made: the status
// he had when it was planned; anything else (no such user among them) the
// sysop or ENiGMA½ changed since.
JournalState JournalUserState(const JournalEntry& Entry, bool Found, int StatusNow, bool InGroups);
// The groups of a user change, and its Old for a status (-1 for none).
std::vector<std::string> JournalUserGroups(const JournalEntry& Entry);
std::string JournalStatusText(int Status);
