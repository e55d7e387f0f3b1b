/*
 * Reads a speed from the environment and, when it is a whole number from 2 to 100000, puts a
 * scaled steady clock into the shared clock table.
 */
#include "tests/support/fast_clock.h"

#include <cstdint>
#include <cstdlib>

#include "platform/os/clock.h"

namespace {

std::int64_t Speed = 1;
std::int64_t StartMs = 0;

std::int64_t FastSteadyMs() {
    // At speed 60, 500 ms past StartMs reads as 30000 ms past it.
    return StartMs + (ClockOpsLinux.SteadyMs() - StartMs) * Speed;
}

} // namespace

void FastClockFromSetting() {
    const char* Text = std::getenv(FastClockSetting);
    if (Text == nullptr) {
        return;
    }
    char* End = nullptr;
    const long Asked = std::strtol(Text, &End, 10);
    if (End == Text || *End != 0 || Asked <= 1 || Asked > 100000) {
        return;
    }
    Speed = Asked;
    StartMs = ClockOpsLinux.SteadyMs();
    ClockOps.SteadyMs = FastSteadyMs;
}
