#pragma once
// The local clock of the machine.

struct ClockReading {
    int Year;   // four digits
    int Month;  // 1..12
    int Day;    // 1..31
    int Hour;   // 0..23
    int Minute; // 0..59
    int Second; // 0..59
};

// Where the time comes from: the system clock by default; a test swaps in a
// clock of its own so that dates in files and logs are known.
struct ClockOpsTable {
    ClockReading (*Now)();
};
extern const ClockOpsTable ClockOpsLinux;
extern ClockOpsTable ClockOps;

inline ClockReading ClockNow() {
    return ClockOps.Now();
}
