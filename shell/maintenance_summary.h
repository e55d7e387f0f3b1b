#pragma once
// The lines /M ends with: what its pass changed, for the sysop at the screen
// or in the mail of a cron job.
#include <string>
#include <vector>

#include "nuv/maintenance.h"

// "7 records examined: 1 validated, 1 voted out, 1 closed by this pass", and
// a second line when records were left for the sysop; a pass that found no
// NUV file says it made one.
std::vector<std::string> MaintenanceSummary(const MaintenanceCounts& Counts);
