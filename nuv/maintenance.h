#pragma once
// The maintenance pass: keeps the NUV file in step with what the sysop
// changed by hand in the host's user file.

// The pass inside a door call reconciles; the sysop's own /M also logs the
// records whose counts their voters do not account for, which voting leaves
// alone.
enum class MaintenancePass { InCall, Sysop };

void RunMaintenance(MaintenancePass Pass = MaintenancePass::InCall);
