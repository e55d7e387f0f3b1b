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

ClockReading ClockNow();
