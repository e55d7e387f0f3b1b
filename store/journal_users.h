#pragma once
// The journal's ENiGMA½ user changes on disk: one made in its SQLite
// transaction, and what a user holds now for recovery to judge. A failure
// stops the door: SQLite's busy answer (another writer held the database
// past the timeout) with error 33, anything else with 100 or 101.
#include <string>

#include "store/journal_format.h"

// Makes the change the entry names (JournalIsUserChange).
void JournalMakeUserChange(const JournalEntry& Entry);

// What recovery finds of the entry's user in its database.
JournalState JournalUserStateNow(const JournalEntry& Entry);

// Why the entry cannot be made as it stands, or "": the database must be the
// file it was planned on, and writable with its directory (SQLite writes its
// journal or WAL beside it).
std::string JournalUserUnusable(const JournalEntry& Entry);
