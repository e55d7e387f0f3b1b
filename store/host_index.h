#pragma once
// Names added to USERS.IDX the way the host adds them when it signs a user
// up: the name in upper case, the new entry appended at the end of the file
// and hung into the search tree by walking from entry 0, the root - a name
// smaller than the entry's goes to its left, any other to its right. Works
// on the entries in memory; the caller reads and writes the file.
#include <cstdint>
#include <string_view>
#include <vector>

#include "store/host_records.h"

enum class HostIndexName { Handle, RealName };

enum class HostIndexOutcome {
    Added,
    // A link that points past the last entry, or a walk that comes back to
    // an entry it passed: the host's tree is damaged. Nothing was added.
    BrokenTree,
    // The new entry's number or the user's record number would not fit the
    // 16-bit fields. Nothing was added.
    NoRoom,
};

struct HostIndexAddition {
    HostIndexOutcome Outcome = HostIndexOutcome::Added;
    std::uint32_t Entry = 0; // the new entry, the last of Entries
    // The entry whose Left or Right now points at the new one; HostIndexNone
    // when the new entry is the root of an empty index.
    std::int32_t Parent = HostIndexNone;
};

// Adds Name (its first 36 characters) as the handle or real name of the user
// at record UserNumber of USERS.DAT. Only the new entry and the parent's link
// change; every entry's Image is kept in step (encoded).
HostIndexAddition HostIndexAdd(std::vector<HostIndexRecord>& Entries, std::string_view Name,
                               std::uint32_t UserNumber, HostIndexName Kind);
