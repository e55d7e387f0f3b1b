#pragma once
// The door's steady clock run faster than the machine's, for the end-to-end
// tests that wait out the idle limit or the caller's time left: a minute of
// the door's passes in a few real seconds, every limit and warning the same
// to the door. Only the test programs install it (quorix-fast-clock, the
// door driver); the door itself has no such setting.
#include <string>
#include <utility>

// The setting the test programs read: the clock's speed, a whole number of
// times the machine's (1 or unset: the machine's own).
inline constexpr const char* FastClockSetting = "QUORIX_TEST_CLOCK_SPEED";

// Swaps the scaled clock into the clock table when the setting asks for one;
// the scaled clock reads the machine's at the swap and runs from there.
void FastClockFromSetting();

// The setting for a door run Speed times faster, as a test passes it.
inline std::pair<std::string, std::string> FastClockEnv(int Speed) {
    return {FastClockSetting, std::to_string(Speed)};
}
