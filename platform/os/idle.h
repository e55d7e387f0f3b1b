#pragma once
// What the input loops do when a pass found nothing: instead of going round
// at once, wait in the kernel for input on the caller's line or the local
// keyboard, a short while at most, so that a change of carrier is still seen
// at once. Pending output (console, then line) is handed over first.

// A line the idle wait watches besides the local keyboard, made known by the
// module that holds it (the FOSSIL service's line, the UART line's service
// thread), so that this floor needs nothing of the floors above it.
struct IdleLine {
    // Hands the bytes held for the line over; before every wait.
    void (*Flush)();
    // Input is waiting in the module already: the wait ends at once. May be
    // null.
    bool (*Pending)();
    // The descriptor to poll, -1 while there is none, and for what.
    int (*PollFd)();
    short Events;
    // Called when the descriptor was readable (to reset a wake-up); may be null.
    void (*Woken)();
};
// Adds a line to the watch; a line already watched (the same Flush) is not
// added again. At most four.
void IdleWatchLine(const IdleLine& Line);
// Hands over what waits for the local screen, then what each line holds:
// before any wait, so that what was written before it goes out first.
void IdleFlushOutput();

// The waits in one table: the kernel's by default; a script test swaps in
// waits that hand the door its next scripted key.
struct IdleOpsTable {
    void (*UntilInput)();
    void (*WhileDraining)(int Pass);
};
extern const IdleOpsTable IdleOpsLinux;
extern IdleOpsTable IdleOps;

// Returns when input may be waiting, a signal arrived, or after about 50 ms.
inline void IdleUntilInput() {
    IdleOps.UntilInput();
}
// For loops that wait for the output to drain: a short pause that does not
// return early when input is waiting. Pass counts the loop's pauses from 0:
// the first is a tenth of a millisecond, each next one twice as long, up to
// a few ms, so that a caller who takes the bytes at once costs a pause
// little and a slow line costs few wake-ups.
inline void IdleWhileDraining(int Pass = 0) {
    IdleOps.WhileDraining(Pass);
}
