/*
 * Answers FOSSIL calls with no line behind them: output is always empty, no key ever waits, and
 * other functions get 0.
 */
#include "platform/fossil.h"

#include "platform/console.h"

std::uint16_t FossilCall(std::uint8_t Function, std::uint8_t, std::uint16_t) {
    switch (Function) {
    case FossilStatus:
        return FossilOutputEmptyBit;
    case FossilLookAhead:
        return FossilNothing;
    default:
        return 0;
    }
}

void FossilFlush() {
    ConsoleFlush();
}

void FossilShutdown() {
    FossilFlush();
}
