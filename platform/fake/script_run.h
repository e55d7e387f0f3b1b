#pragma once
// Runs a door workflow from a script in a child process. The workflows end
// the program themselves (an exit code, the exit chain), so each run is
// forked; at the child's end its records come back through a pipe, and the
// files it changed are on disk for the test to read.
#include <cstddef>
#include <functional>
#include <string>
#include <vector>

#include "platform/fake/script.h"

struct ScriptOutcome {
    // The child's exit code, or -1 when it ended without reaching its exit
    // handler (a signal, a sanitizer stop) or did not exit by itself.
    int ExitCode = -1;
    // FakeConsoleText at the end: the local screen, cursor shapes included.
    std::string Console;
    // Every byte the caller received.
    std::string Line;
    // The steps the door never took.
    std::size_t StepsLeft = 0;
};

// Forks; the child starts the script and an empty console (the clock and
// multitasker fakes keep what the test set), runs Workflow and exits with
// what it returns, when it returns. A child still running after a minute is
// killed.
ScriptOutcome ScriptRun(ScriptCall Call, std::vector<ScriptStep> Steps,
                        const std::function<int()>& Workflow);
