#pragma once
// The maintenance pass: keeps the NUV file in step with what the sysop
// changed by hand in the host's user file.
#include "config/config.h"
#include "store/board.h"

// The pass inside a door call reconciles; the sysop's own /M also logs the
// records whose counts their voters do not account for, which voting leaves
// alone.
enum class MaintenancePass { InCall, Sysop };

// The whole pass runs in one transaction of its own on Board.
void RunMaintenance(const Board& Board, const DoorRules& Rules,
                    MaintenancePass Pass = MaintenancePass::InCall);
