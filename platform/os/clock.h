#pragma once
// The local clock of the machine, and a steady clock for the call's time
// limits.
#include <cstdint>

struct ClockReading {
    int Year;   // four digits
    int Month;  // 1..12
    int Day;    // 1..31
    int Hour;   // 0..23
    int Minute; // 0..59
    int Second; // 0..59
};

// Where the time comes from: the system clock by default; a test swaps in a
// clock of its own so that dates in files and logs are known, and time
// limits pass without sleeping.
struct ClockOpsTable {
    ClockReading (*Now)();
    // Milliseconds from some fixed point: never goes back, whatever is done
    // to the date and time.
    std::int64_t (*SteadyMs)();
};
extern const ClockOpsTable ClockOpsLinux;
extern ClockOpsTable ClockOps;

inline ClockReading ClockNow() {
    return ClockOps.Now();
}
inline std::int64_t ClockSteadyMs() {
    return ClockOps.SteadyMs();
}
