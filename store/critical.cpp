#include "store/critical.h"

#include "platform/pc/desqview.h"
#include "store/node_lock.h"
#include "store/write_journal.h"

namespace {

int Depth = 0;
bool Dropped = false;

} // namespace

void CriticalEnter() {
    NodeLockAcquire();
    // What a run that ended inside a bracket left unfinished is finished
    // before this one reads anything.
    if (++Depth == 1 && NodeLockHeld()) {
        JournalRecover();
        JournalOpenGroup();
        Dropped = false;
    }
    if (DvPresent) {
        BeginCritical();
    }
}

void CriticalLeave(CriticalEnd End) {
    if (DvPresent) {
        EndCritical();
    }
    Dropped = Dropped || End == CriticalEnd::Drop;
    if (--Depth == 0) {
        if (Dropped) {
            JournalDiscard();
        } else {
            JournalCommit();
        }
    }
    NodeLockRelease();
}
