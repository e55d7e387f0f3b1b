#pragma once
// The Linux options in front of the mode parameter: `--drop PATH` (the
// call's drop file, or the directory holding one, in DropDir's place) and
// `--check`, in either order; the first argument that is neither begins
// the door's own command line (the mode letter, /D's file name).
#include <string>
#include <vector>

struct CommandLine {
    bool Check = false;
    std::string Drop;              // empty: QUORIX.CFG's DropDir
    std::vector<std::string> Rest; // the mode parameter and what follows it
    std::string Wrong;             // what cannot be read; empty when all can
};

CommandLine ReadCommandLine(const std::vector<std::string>& Args);

// What `quorix --help` prints: the modes and the Linux options.
extern const char* const HelpText;
