#pragma once
// The sysop's commands on one case, run at the shell or from a BBS event on
// the board of the current directory: the case found by name, the change
// made under the node lock in one transaction (through the decision's own
// code for --validate and --vote-out), logged as the sysop's, the notice
// sent once the lock is let go.
#include <string>
#include <string_view>

#include "config/config.h"
#include "nuv/sysop_rules.h"
#include "store/board.h"

struct SysopOutcome {
    int ExitCode = 0;
    std::string Line; // what was done (standard output), or why nothing was (standard error)
};

SysopOutcome RunSysopCommand(const Board& Board, const DoorRules& Rules, SysopCommand Command,
                             std::string_view Name);
