#pragma once
// The host's users in Renegade-format files, the board's host unless
// QUORIX_HOST names another (store/host_ops.h): an applicant validated from
// a validation profile of RENEGADE.DAT, a user deleted in USERS.DAT and his
// entries marked in USERS.IDX, and the lookup of a user by name. Each runs
// under the caller's lock (store/board_lock.h), its changes steps of the
// lock's group.
//
// USERS.DAT and USERS.IDX are checked before they are read: a USERS.DAT that
// is not a user file of 1567-byte records (HostUsersFault), or a USERS.IDX
// that is not an index of 45-byte entries (HostIndexFault), belongs to
// another version of the host, whose records a rewrite at these offsets
// would overwrite, so it stops the program (error 100, naming the file)
// before anything is written. Part of a record after the whole ones is one
// the host is appending while the door reads: only the whole ones are read.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/os/files.h"
#include "store/board_lock.h"
#include "store/host_ops.h"
#include "store/host_records.h"
#include "store/nuv_record.h"

// The operations of store/host_ops.h on these files.
extern const HostOps RenegadeHost;

// The host's files: USERS.DAT, USERS.IDX and STRING.DAT in HostDataDir,
// RENEGADE.DAT in HostSystemDir.
struct RenegadeFiles {
    std::string Users, Index, Strings, System;
};
RenegadeFiles RenegadeFilesOf(const BoardDirs& Dirs);

// A user looked up by name: when Found, the record and its number in
// USERS.DAT (counted from 0).
struct HostUserMatch {
    bool Found = false;
    std::uint32_t Number = 0;
    HostUserRecord Record;
};

// Opens USERS.DAT in HostDataDir and checks that it holds whole records.
BoardFile HostOpenUsers(BoardLock& Lock, FileMode Mode);
// USERS.IDX in HostDataDir, open, with every entry read in one read and
// checked as above.
struct HostIndexFile {
    BoardFile File;
    std::vector<HostIndexRecord> Entries;
};
HostIndexFile HostOpenIndex(BoardLock& Lock, FileMode Mode);

// The first record, from record 0 on, whose name equals Name exactly (same
// length and characters, case significant). A name that no record holds is
// not found; the scan stops at the end of the file.
HostUserMatch HostFindUser(const BoardFile& Users, std::string_view Name);

// What a table keeps of a name's first record: its number and the fields a
// pass over the users' standings reads, nothing decoded besides.
struct HostUserSeen {
    bool Found = false;
    std::uint32_t Number = 0;
    std::uint8_t SecurityLevel = 0;
    std::uint16_t StatusSet = 0;
};

// USERS.DAT for a pass that looks up a known set of names while nothing
// writes the file: one read of the file, from record 0 on, finds the first
// record of each name and keeps what the pass needs of it; the read stops
// once every name is found. The names are held in one buffer, whatever
// their number.
struct HostUserTable {
    // One entry for each different name asked for, with its hash: entry E's
    // name is NameBytes from NameEnds[E - 1] (0 for the first) to NameEnds[E].
    std::string NameBytes;
    std::vector<std::uint32_t> NameEnds;
    std::vector<std::uint32_t> Hashes;
    std::vector<HostUserSeen> Matches;
    // A hash table of entry numbers + 1 (0: free slot); its size is a power
    // of two, at least four times the number of entries.
    std::vector<std::uint32_t> Slots;
    // Bit L set: some name asked for is L characters long.
    std::uint64_t Lengths = 0;
};

// Reads USERS.DAT (checked as above) for Names.
void HostReadUserTable(BoardLock& Lock, HostUserTable& Table,
                       const std::vector<std::string>& Names);
// Entry E's name.
std::string_view HostUserTableName(const HostUserTable& Table, std::size_t E);
// For a name asked for, what HostFindUser finds on the file; any other name
// is not found.
HostUserSeen HostFindUserIn(const HostUserTable& Table, std::string_view Name);

// ValidateHostUser and DeleteHostUser (store/host_ops.h) on these files:
// the profile applied to the first record of the applicant's name, the
// record marked deleted and, for the full deletion, the index marked with
// MarkIndexDeleted by the record number found (USERS.IDX checked before
// USERS.DAT is touched).

// Marks deleted every USERS.IDX entry of the user at record UserNumber of
// USERS.DAT - his handle and his real name, wherever they stand - and no
// other: only their Deleted bytes are written. Returns how many entries are
// his. None (an empty index among them): nothing is written, and QUORIX.LOG
// says so under Name.
std::size_t MarkIndexDeleted(BoardLock& Lock, std::uint32_t UserNumber, std::string_view Name);
