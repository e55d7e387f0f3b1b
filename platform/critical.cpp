#include "platform/critical.h"

#include "platform/desqview.h"
#include "platform/node_lock.h"
#include "platform/write_journal.h"

namespace {

int Depth = 0;

} // namespace

void CriticalEnter() {
    NodeLockAcquire();
    // What a run that ended inside a bracket left half done is put back
    // before this one reads anything.
    if (++Depth == 1 && NodeLockHeld()) {
        JournalRecover();
    }
    if (DvPresent) {
        BeginCritical();
    }
}

void CriticalLeave() {
    if (DvPresent) {
        EndCritical();
    }
    if (--Depth == 0) {
        JournalCommit();
    }
    NodeLockRelease();
}
