#pragma once
// The maintenance pass: keeps the NUV file in step with what the sysop
// changed by hand in the host's user file.
#include <cstdint>

#include "config/config.h"
#include "store/board.h"

// The pass inside a door call reconciles; the sysop's own /M also logs the
// records whose counts their voters do not account for, which voting leaves
// alone.
enum class MaintenancePass { InCall, Sysop };

// What one pass changed, for the sysop's summary of /M.
struct MaintenanceCounts {
    bool Created = false;          // there was no NUV file: made with its placeholder
    std::uint32_t Examined = 0;    // the records of the NUV file
    std::uint32_t Validated = 0;   // Validated set by this pass
    std::uint32_t VotedOut = 0;    // Nuked set by this pass
    std::uint32_t Closed = 0;      // closed by this pass
    std::uint32_t Implausible = 0; // logged as holding more votes than voters
};

// The whole pass runs in one transaction of its own on Board; what it
// changed is made when it returns.
MaintenanceCounts RunMaintenance(const Board& Board, const DoorRules& Rules,
                                 MaintenancePass Pass = MaintenancePass::InCall);
