#pragma once
// The entry: start-up order, the command line and the choice of mode.
#include <string_view>

// Runs the door for the given command line and returns the exit code it
// ends with; only the run-time error stop ends the program before.
int QuorixMain(int Argc, char** Argv);

void ShowUsage();
// /D: the file shown on the local screen alone, its pipe codes expanded;
// exit code 0.
int DisplayPipeFile(std::string_view FileName);
