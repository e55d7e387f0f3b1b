#pragma once
// What the input loops do when a pass found nothing: instead of going round
// at once, wait in the kernel for input on the caller's line or the local
// keyboard, a short while at most, so that a change of carrier is still seen
// at once. Pending output (console, then line) is handed over first.

// Returns when input may be waiting, a signal arrived, or after about 50 ms.
void IdleUntilInput();
// For loops that wait for the output to drain: a short pause (a few ms) that
// does not return early when input is waiting.
void IdleWhileDraining();
