#pragma once
// Stand-ins for the console, clock and multitasker services, linked into
// quorix_fake_tests in place of the Linux ones.
#include <cstdint>
#include <string>

#include "platform/os/clock.h"

// Everything written to the local console, plain text and door output alike;
// SetConsoleColour is recorded as "<fg,bg>" and ClearConsole as "<clear>".
extern std::string FakeConsoleText;
// What ClockNow answers.
extern ClockReading FakeClock;
// What the multitasker's installation check answers, and the number of
// begin-critical calls minus end-critical calls so far.
extern std::uint16_t FakeMultitaskerVersion;
extern int FakeCriticalDepth;
extern int FakeCriticalCalls;

void FakeReset();
