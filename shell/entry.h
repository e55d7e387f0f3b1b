#pragma once
// The entry: start-up order, the command line and the choice of mode.
#include <string_view>

// Runs the door for the given command line and returns the exit code of a
// mode that comes back (0); the interactive modes end the program themselves.
int QuorixMain(int Argc, char** Argv);

void ShowUsage();
void DisplayPipeFile(std::string_view FileName);
