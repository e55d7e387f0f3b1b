#pragma once
// The DESQview module: detection, the banner and the begin and end critical
// region calls. Groups of file operations use the bracket of
// store/critical.h, which makes these calls when DvPresent.
#include <cstdint>

// DESQview detected; set once at the start of the entry.
extern bool DvPresent;

bool DvDetect();
// DvVersion as DvDetect found it (0 when absent).
std::uint16_t DvVersion();
// DESQview's critical region (no task switch in between) when DvDetect found
// it; else nothing. No count is kept.
void BeginCritical();
void EndCritical();
// The banner written when DvPresent.
void DvShowBanner();
