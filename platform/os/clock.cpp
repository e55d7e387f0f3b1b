/*
 * Supplies local calendar time and a monotonic millisecond count through a replaceable table of
 * functions.
 */
#include "platform/os/clock.h"

#include <ctime>

namespace {

ClockReading LinuxNow() {
    std::time_t Now = std::time(nullptr);
    std::tm Local{};
    localtime_r(&Now, &Local);
    return {Local.tm_year + 1900, Local.tm_mon + 1, Local.tm_mday,
            Local.tm_hour,        Local.tm_min,     Local.tm_sec};
}

std::int64_t LinuxSteadyMs() {
    timespec Now{};
    clock_gettime(CLOCK_MONOTONIC, &Now);
    return static_cast<std::int64_t>(Now.tv_sec) * 1000 + Now.tv_nsec / 1000000;
}

} // namespace

constexpr ClockOpsTable ClockOpsLinux = {.Now = LinuxNow, .SteadyMs = LinuxSteadyMs};
// Constant initialization fills the table before any constructor of a static object could ask the
// time.
constinit ClockOpsTable ClockOps = ClockOpsLinux;
