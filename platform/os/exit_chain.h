#pragma once
// The program's exit-procedure chain. Every end of the program - a mode's own
// halt, the end of the entry, a run-time error stop - runs the current exit
// procedure; a procedure that installs itself saves the one before it and
// puts it back when it runs, so that all of them run, newest first.

#include <string_view>

using ExitProcedure = void (*)();

extern ExitProcedure ExitProc;

// Ends the program with Code after running the exit chain and putting the
// local terminal back as it was.
[[noreturn]] void Halt(int Code);

// Like Halt, for the run-time error stop: the chain runs first, then the
// report lines are written to the local console.
[[noreturn]] void HaltWithReport(int Code, std::string_view Line1, std::string_view Line2);
