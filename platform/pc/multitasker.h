#pragma once
// The DESQview multitasker's application interface. Linux has no DESQview:
// the installation check reports absence and the critical-region calls do
// nothing. A test swaps in a multitasker of its own to see the calls made.
#include <cstdint>

struct MultitaskerOpsTable {
    // The installation check: 0 when absent, else the version word (high
    // byte major, low byte minor).
    std::uint16_t (*Version)();
    // Begin and end of a critical region (no task switch in between).
    void (*BeginCritical)();
    void (*EndCritical)();
};
extern const MultitaskerOpsTable MultitaskerOpsLinux;
extern MultitaskerOpsTable MultitaskerOps;

inline std::uint16_t MultitaskerVersion() {
    return MultitaskerOps.Version();
}
inline void MultitaskerBeginCritical() {
    MultitaskerOps.BeginCritical();
}
inline void MultitaskerEndCritical() {
    MultitaskerOps.EndCritical();
}
