#pragma once
// The DESQview module: detection and the critical-section bracket around
// groups of file operations that belong together.
#include <cstdint>

// DESQview detected; set once at the start of the entry. Callers test it
// before BeginCritical and EndCritical.
extern bool DvPresent;

bool DvDetect();
// DvVersion as DvDetect found it (0 when absent).
std::uint16_t DvVersion();
void BeginCritical();
void EndCritical();
// What every group of file operations calls: BeginCritical or EndCritical
// when DvPresent, else nothing.
void DvEnterCritical();
void DvLeaveCritical();
// The banner written when DvPresent.
void DvShowBanner();
