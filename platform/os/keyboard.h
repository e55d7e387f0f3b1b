#pragma once
// The local keyboard: the controlling terminal, in raw mode (no echo, no line
// editing, no signals from keys) from the start of a door call, or its first
// use, until the program ends.
// Keys without a character code are delivered as the PC does: 0, then the
// key's scan code. With no terminal - or when the caller's line is the door's
// own terminal - there are never local keys.
#include <cstdint>

// The keyboard's operations in one table, one entry for each call below: the
// controlling terminal by default; a test swaps in keys of its own.
struct KeyboardOpsTable {
    bool (*KeyPressed)();
    std::uint8_t (*ReadKey)();
    void (*Start)();
    void (*Detach)();
    int (*PollFd)();
    bool (*HasPending)();
    void (*Lost)();
    bool (*HungUp)();
};
extern const KeyboardOpsTable KeyboardOpsLinux;
extern KeyboardOpsTable KeyboardOps;

// A key is waiting at the local keyboard.
inline bool LocalKeyPressed() {
    return KeyboardOps.KeyPressed();
}
// Takes the next waiting key byte; 0 when none is waiting.
inline std::uint8_t LocalReadKey() {
    return KeyboardOps.ReadKey();
}

// Puts the terminal into raw mode now rather than at the first key test.
inline void KeyboardStart() {
    KeyboardOps.Start();
}
// From now on there is no local keyboard (the caller's line reads the same
// terminal). The terminal's settings are still put back at the end.
inline void KeyboardDetach() {
    KeyboardOps.Detach();
}

// For the idle wait: the descriptor to poll for keys, or -1 when there is no
// keyboard; and whether keys are already waiting in the module.
inline int KeyboardPollFd() {
    return KeyboardOps.PollFd();
}
inline bool KeyboardHasPending() {
    return KeyboardOps.HasPending();
}
// Called by the idle wait when the terminal reported a hang-up.
inline void KeyboardLost() {
    KeyboardOps.Lost();
}
// The local terminal hung up (it reported so, or a SIGHUP came): a local
// call has lost its caller.
inline bool KeyboardHungUp() {
    return KeyboardOps.HungUp();
}
