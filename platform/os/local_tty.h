#pragma once
// The settings of the local terminal (the controlling terminal, the sysop's
// screen and keyboard). The console and the keyboard change them for the run;
// the settings found before the first change go back once, at every end of
// the program and from the signals that end it.
#include <termios.h>

// Applies Change to the settings of the terminal that Fd is open on, saving
// them as found on the first call. False, and nothing changed, when Fd is no
// terminal or the door is not in its foreground (a change would stop it).
bool LocalTtyChange(int Fd, void (*Change)(termios&));
// Puts the settings found back; only what a signal handler may do.
void LocalTtyRestore();
