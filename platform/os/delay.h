#pragma once
// Waits the given number of milliseconds.
void DelayMs(unsigned Milliseconds);
