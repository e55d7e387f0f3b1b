/*
 * Both waits hand over held output first, then sleep one millisecond.
 */
#include "platform/idle.h"

#include "platform/delay.h"
#include "platform/fossil.h"

void IdleUntilInput() {
    FossilFlush();
    DelayMs(1);
}

void IdleWhileDraining() {
    FossilFlush();
    DelayMs(1);
}
