#pragma once
// Stand-ins for the console, clock and multitasker services, swapped into
// their tables (platform/os/console.h, platform/os/clock.h,
// platform/pc/multitasker.h) at run time: quorix_fake_tests and
// quorix_script_tests install them before their first test.
#include <cstdint>
#include <string>

#include "platform/os/clock.h"

// Everything written to the local console, plain text and door output alike;
// SetConsoleColour is recorded as "<fg,bg>" and ClearConsole as "<clear>".
extern std::string FakeConsoleText;
// What ClockNow answers.
extern ClockReading FakeClock;
// What ClockSteadyMs answers, and how far it moves on after each answer (0:
// it stands still, so no time limit of a call ever passes).
extern std::int64_t FakeSteadyMs;
extern std::int64_t FakeSteadyStepMs;
// What the multitasker's installation check answers, and the number of
// begin-critical calls minus end-critical calls so far.
extern std::uint16_t FakeMultitaskerVersion;
extern int FakeCriticalDepth;
extern int FakeCriticalCalls;

// Swaps the stand-ins in, for the rest of the process.
void FakeInstall();
// Installs them and starts them from nothing.
void FakeReset();
