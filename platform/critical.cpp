#include "platform/critical.h"

#include "platform/desqview.h"
#include "platform/node_lock.h"

void CriticalEnter() {
    NodeLockAcquire();
    if (DvPresent) {
        BeginCritical();
    }
}

void CriticalLeave() {
    if (DvPresent) {
        EndCritical();
    }
    NodeLockRelease();
}
