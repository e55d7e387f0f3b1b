#pragma once
// The journal's Synchronet user changes (JournalKind::SbbsUser): each made at
// the commit as Synchronet's own writers make theirs. Before the group is
// journaled the door takes the write lock on each changed user's 1000 bytes
// of user.tab, an exclusive whole-file lock on name.dat for a deletion, and
// the lock on the node record of a node where the user is online; a lock
// not had in time stops it with nothing made. Then each change is made on
// the record as it is under its lock: only the fields it names, a
// deletion's name.dat slot blanked first, and NODE_UDAT set on the node so
// that it reads the user again; the locks are given back before the rest
// of the group is made. Recovery takes the same locks and finishes a change
// whose fields still hold what they held when planned.
#include <string>

#include "store/journal_kinds.h"

bool SbbsJournalPlausible(const JournalEntry& Entry);
void SbbsJournalHold(const JournalEntry& Entry, const JournalPlace& Place, JournalHolds& Holds);
void SbbsJournalMake(const JournalEntry& Entry, JournalHolds& Holds);
void SbbsJournalFinish(const JournalEntry& Entry, const JournalPlace& Place,
                       const JournalReport& Report);
std::string SbbsJournalUnusable(const JournalEntry& Entry);
// user.tab, and name.dat and node.dab where the change writes them, synced
// before the journal goes.
void SbbsJournalDurable(const JournalEntry& Entry, JournalDurable& Sync);
