#pragma once
// Every kind of journal entry in one table: whether an entry read back is one
// the door could have written, how the commit makes it, how recovery
// finishes one a run left behind, and why one cannot be made as it stands.
// A new kind is a letter in JournalKind (store/journal_format.h) and a row
// here.
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <string_view>

#include "store/journal_files.h"
#include "store/journal_format.h"

// Where recovery's reports go: the log and the local screen.
using JournalReport = std::function<void(std::string_view Message)>;

// What must be on the disk before a journal is erased: the files to sync,
// and the directories holding the paths to sync (FirstDirs before Dirs: a
// move's new directory first, so that a cut between leaves the file under
// both names, never under none).
struct JournalDurable {
    std::set<std::string> Files, FirstDirs, Dirs;
};

// The host's own locks a group's entries hold from before its first change
// to after its last, each kept under a name of its kind's choosing.
struct JournalHolds {
    std::map<std::string, std::shared_ptr<void>> Held;
};

// What an entry of the kind changes of an ENiGMA½ user: nothing (it is no
// user change), his groups alone, or his account_status with them.
enum class JournalUserPart { None, Groups, Status };

struct JournalKindOps {
    JournalKind Kind;
    // The entry's fields are what the door writes for this kind (its path
    // is from the root already).
    bool (*Plausible)(const JournalEntry& Entry);
    // Before the commit's first change: the host's locks the entry needs,
    // taken into Holds, or a stop with nothing made. Null: none.
    void (*Hold)(const JournalEntry& Entry, const JournalPlace& Place, JournalHolds& Holds);
    // The commit: makes the change.
    void (*Make)(const JournalEntry& Entry, JournalHolds& Holds);
    // Recovery: the change made when it is not there, left alone (and
    // reported) when something else is.
    void (*Finish)(const JournalEntry& Entry, const JournalPlace& Place,
                   const JournalReport& Report);
    // Why the change cannot be made on the files as they are, or "".
    std::string (*Unusable)(const JournalEntry& Entry);
    // What the made change needs synced.
    void (*Durable)(const JournalEntry& Entry, JournalDurable& Sync);
    JournalUserPart User = JournalUserPart::None;
    int Status = -1; // the account_status a status change sets
};

// The row of Kind; null for a letter no kind has.
const JournalKindOps* JournalKindOf(JournalKind Kind);
