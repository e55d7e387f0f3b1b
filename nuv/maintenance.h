#pragma once
// The maintenance pass: keeps the NUV file in step with what the sysop
// changed by hand in the host's user file.

void RunMaintenance();
