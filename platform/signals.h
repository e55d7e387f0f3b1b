#pragma once
// Signals as the door sees them: SIGHUP is a carrier loss (the door does not
// die of it), SIGPIPE is ignored (a write to a closed line fails instead), and
// SIGTERM puts the terminals back and ends the program.

// Installs the handlers; idempotent. Done with the serial module at program
// start, and again by the first use of the line or the keyboard.
void SignalsInstall();
// A SIGHUP has arrived since the program started.
bool SignalsHangupSeen();
// Puts the caller's line and the local terminal back as they were found;
// called at every program end after the console's last output.
void TerminalsRestore();
