#pragma once
// Signals as the door sees them: SIGHUP is a carrier loss (the door does not
// die of it), SIGPIPE is ignored (a write to a closed line fails instead), and
// SIGINT, SIGQUIT and SIGTERM end the program with the terminals put back -
// at once, or, during a door call, at the call's next wait for input, where
// the call ends as an orderly one does.

// Installs the handlers; idempotent. Done with the serial module at program
// start, and again by the first use of the line or the keyboard.
void SignalsInstall();
// A SIGHUP has arrived since the program started.
bool SignalsHangupSeen();
// From now on an ending signal is only noted, for the door call to end at a
// point where no file is half written.
void SignalsHoldEnd();
// The ending signal noted since SignalsHoldEnd, or 0. A second one ends the
// program at once.
int SignalsEndPending();
// A terminal that a module above holds (the caller's line, the UART line's
// service thread), put back at every end before the local terminal: Restore
// at the program end, the newest holder first; RestoreInSignal (or null)
// from the handlers of the ending signals, so only what a handler may do.
// A holder already known (the same two) is not added again; at most four.
struct TerminalHolder {
    void (*Restore)();
    void (*RestoreInSignal)();
};
void TerminalsHold(const TerminalHolder& Holder);
// Puts the caller's line and the local terminal back as they were found;
// called at every program end after the console's last output.
void TerminalsRestore();
