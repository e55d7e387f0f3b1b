#pragma once
// The DESQview multitasker's application interface. Linux has no DESQview:
// the installation check reports absence and the critical-region calls do
// nothing.
#include <cstdint>

// The installation check: 0 when absent, else the version word (high byte
// major, low byte minor).
std::uint16_t MultitaskerVersion();
// Begin and end of a critical region (no task switch in between).
void MultitaskerBeginCritical();
void MultitaskerEndCritical();
