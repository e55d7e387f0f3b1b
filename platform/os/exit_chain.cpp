#include "platform/os/exit_chain.h"

#include <cstdlib>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/os/console.h"
#include "platform/os/console_locale.h"
#include "platform/os/cp437.h"
#include "platform/os/signals.h"

ExitProcedure ExitProc = nullptr;

namespace {

bool Halting = false;

// Where the report goes, and what it must keep off.
struct ReportPlace {
    HaltReport To = HaltReport::Console;
    std::string Program;
    bool LineKnown = false;
    dev_t LineDevice = 0;
    ino_t LineInode = 0;
    HaltStopLog Log = nullptr;
};
ReportPlace Report;

// Device and inode together identify the open file, so the line is recognised even when it has
// another descriptor number. With no line recorded the answer is false.
bool StandardErrorIsTheLine() {
    struct stat Info {};
    return Report.LineKnown && ::fstat(2, &Info) == 0 && Info.st_dev == Report.LineDevice &&
           Info.st_ino == Report.LineInode;
}

// The report's names from the board's files are code page 437; a log or
// terminal set up for UTF-8 gets them in UTF-8, the paths beside them as
// they are.
void ToStandardError(std::string_view Line1, std::string_view Line2) {
    std::string Text =
        Report.Program.empty()
            ? std::string(Line1) + "\n" + std::string(Line2) + "\n"
            : Report.Program + ": " + std::string(Line2) + " (" + std::string(Line1) + ")\n";
    if (EnvironmentLocaleUtf8()) {
        Text = Cp437StrayToUtf8(Text);
    }
    (void)!::write(2, Text.data(), Text.size());
}

void RunExitChain() {
    // A stop raised by an exit procedure itself must not run the chain again.
    if (Halting) {
        return;
    }
    // Set before the first procedure runs and not cleared here: a Halt from inside a procedure
    // goes on to the end of the process, leaving procedures still waiting unrun.
    Halting = true;
    RunExitProcedures();
}

void LinuxHalt(int Code) {
    RunExitChain();
    ConsoleRestore();
    TerminalsRestore();
    std::exit(Code);
}

void LinuxHaltWithReport(int Code, std::string_view Line1, std::string_view Line2) {
    RunExitChain();
    // Comes before ConsoleRestore because the lines may still go to the local console.
    HaltReportLines(Line1, Line2);
    ConsoleRestore();
    TerminalsRestore();
    std::exit(Code);
}

} // namespace

constexpr HaltOpsTable HaltOpsLinux = {.Halt = LinuxHalt, .HaltWithReport = LinuxHaltWithReport};
constinit HaltOpsTable HaltOps = HaltOpsLinux;

void HaltReportTo(HaltReport To, std::string_view Program) {
    Report.To = To;
    Report.Program = Program;
}

void HaltKeepOffLine(int Fd) {
    struct stat Info {};
    if (::fstat(Fd, &Info) == 0) {
        Report.LineKnown = true;
        Report.LineDevice = Info.st_dev;
        Report.LineInode = Info.st_ino;
    }
}

void HaltSetStopLog(HaltStopLog Log) {
    Report.Log = Log;
}

void HaltReportLines(std::string_view Line1, std::string_view Line2) {
    if (Report.To == HaltReport::StandardError) {
        ToStandardError(Line1, Line2);
    } else if (LocalConsoleShown()) {
        ConsoleWriteLine(Line1);
        ConsoleWriteLine(Line2);
    } else if (!StandardErrorIsTheLine()) {
        ToStandardError(Line1, Line2);
    }
    // An unattended board keeps a record of the stop.
    if (Report.Log != nullptr) {
        HaltStopLog Log = Report.Log;
        // Cleared before the call, so a stop raised while logging cannot enter the log again.
        Report.Log = nullptr;
        Log(std::string(Line1) + ": " + std::string(Line2));
    }
}

void RunExitProcedures() {
    while (ExitProc != nullptr) {
        ExitProcedure Current = ExitProc;
        // Cleared first, so the loop ends unless the procedure puts another back: with B installed
        // over A, B runs and restores A, then A runs and restores null.
        ExitProc = nullptr;
        Current();
    }
}

void Halt(int Code) {
    HaltOps.Halt(Code);
    std::abort(); // an end swapped in that came back
}

void HaltWithReport(int Code, std::string_view Line1, std::string_view Line2) {
    HaltOps.HaltWithReport(Code, Line1, Line2);
    std::abort();
}
