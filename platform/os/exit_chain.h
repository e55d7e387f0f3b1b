#pragma once
// The program's exit-procedure chain. Every end of the program - a mode's own
// halt, the end of the entry, a run-time error stop - runs the current exit
// procedure; a procedure that installs itself saves the one before it and
// puts it back when it runs, so that all of them run, newest first.

#include <string_view>

using ExitProcedure = void (*)();

extern ExitProcedure ExitProc;

// How the program ends: the chain, the report, the terminals, the process's
// end. A fuzz target swaps in ends that run the chain and unwind to it, so
// that one process takes input after input. Neither returns.
struct HaltOpsTable {
    void (*Halt)(int Code);
    void (*HaltWithReport)(int Code, std::string_view Line1, std::string_view Line2);
};
extern const HaltOpsTable HaltOpsLinux;
extern HaltOpsTable HaltOps;

// Ends the program with Code after running the exit chain and putting the
// local terminal back as it was.
[[noreturn]] void Halt(int Code);

// Like Halt, for the run-time error stop: the chain runs first, then the
// report lines are written to the local console.
[[noreturn]] void HaltWithReport(int Code, std::string_view Line1, std::string_view Line2);

// Runs the current exit procedure and every one it hands on to; for an end
// swapped in, which runs it each time.
void RunExitProcedures();

// Where a run-time error's report goes. The door: the local console, or,
// with no local console, standard error - unless standard error is the
// caller's line, where nothing extra may reach him. A tool: standard error,
// in one line behind the tool's name.
enum class HaltReport { Console, StandardError };
void HaltReportTo(HaltReport To, std::string_view Program = "");
// The caller's line, which the report keeps off.
void HaltKeepOffLine(int Fd);
// Where the stop is also recorded once the board is known (its activity
// log): called once, with the report's two lines in one.
using HaltStopLog = void (*)(std::string_view Report);
void HaltSetStopLog(HaltStopLog Log);
// The report's lines as they go out, for the door's and the tools' tests.
void HaltReportLines(std::string_view Line1, std::string_view Line2);
