#pragma once
// A journal left behind by a run that stopped or was killed inside its
// bracket (store/board_lock.h) is finished by the next run to take the lock,
// instead of undone: each change found made is left, one found not made (or
// a record write cut short) is made, and a record that holds anything else -
// the host or the sysop changed it since - is left alone and named in the
// report. A journal that names another file than the one now at its path, a
// file outside the board's directories, a file the door cannot write, or
// that is torn or not a journal at all is never applied: it is moved aside
// as QUORIX.BAD (then QUORIX.BA1, ...) and reported. Recovery never cuts or
// lengthens a file a write did not lengthen itself.
#include "store/journal_files.h"
#include "store/journal_kinds.h"

// Whether a run's lock applies a journal left behind. A read-only tool
// leaves it for the door.
enum class JournalRecovery { Apply, Leave };

// Applies the journal at Place, if there is one; the node lock is held.
void JournalRecover(const JournalPlace& Place, const JournalReport& Report);
// A journal waits to be applied at Place.
bool JournalPending(const JournalPlace& Place);
