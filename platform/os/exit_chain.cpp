#include "platform/os/exit_chain.h"

#include <cstdlib>

#include "platform/os/console.h"
#include "platform/os/signals.h"

ExitProcedure ExitProc = nullptr;

namespace {

bool Halting = false;

void RunExitChain() {
    // A stop raised by an exit procedure itself must not run the chain again.
    if (Halting) {
        return;
    }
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
    ConsoleWriteLine(Line1);
    ConsoleWriteLine(Line2);
    ConsoleRestore();
    TerminalsRestore();
    std::exit(Code);
}

} // namespace

constexpr HaltOpsTable HaltOpsLinux = {.Halt = LinuxHalt, .HaltWithReport = LinuxHaltWithReport};
constinit HaltOpsTable HaltOps = HaltOpsLinux;

void RunExitProcedures() {
    while (ExitProc != nullptr) {
        ExitProcedure Current = ExitProc;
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
