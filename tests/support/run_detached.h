#pragma once
// A program run as cron, systemd or a BBS that runs its doors detached runs
// it: no controlling terminal, in a session of its own, standard output and
// error each on a pipe of their own (or all three standard descriptors on
// one descriptor the test gives, a caller on standard I/O).
#include <string>
#include <utility>
#include <vector>

struct DetachedRun {
    std::string Program;
    std::vector<std::string> Args;
    std::string WorkDir;
    // Set in the program's environment besides LC_ALL=C.
    std::vector<std::pair<std::string, std::string>> Env;
    // When >= 0: standard input, output and error are this descriptor.
    int Stdio = -1;
};

struct DetachedResult {
    int ExitCode = -1;
    std::string Out, Err;
};

DetachedResult RunDetached(const DetachedRun& Run);
