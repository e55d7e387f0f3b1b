#pragma once
// The local keyboard: the controlling terminal, in raw mode (no echo, no line
// editing, no signals from keys) from the start of a door call, or its first
// use, until the program ends.
// Keys without a character code are delivered as the PC does: 0, then the
// key's scan code. With no terminal - or when the caller's line is the door's
// own terminal - there are never local keys.
#include <cstdint>

// A key is waiting at the local keyboard.
bool LocalKeyPressed();
// Takes the next waiting key byte; 0 when none is waiting.
std::uint8_t LocalReadKey();

// Puts the terminal into raw mode now rather than at the first key test.
void KeyboardStart();
// From now on there is no local keyboard (the caller's line reads the same
// terminal). The terminal's settings are still put back at the end.
void KeyboardDetach();

// For the idle wait: the descriptor to poll for keys, or -1 when there is no
// keyboard; and whether keys are already waiting in the module.
int KeyboardPollFd();
bool KeyboardHasPending();
// Called by the idle wait when the terminal reported a hang-up.
void KeyboardLost();
// The local terminal hung up (it reported so, or a SIGHUP came): a local
// call has lost its caller.
bool KeyboardHungUp();
