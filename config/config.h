#pragma once
// The configuration file QUORIX.CFG, as the sysop writes it: the board's six
// directories, then the door's rules. Read once per run; what it says is
// handed to what needs it, read-only.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/os/drives.h"

// Lines 1 to 6: each directory ends in its separator.
struct BoardDirs {
    std::string DataDir{};
    std::string ScreenDir{};
    std::string KeepDir{};
    std::string HostSystemDir{};
    std::string HostDataDir{};
    std::string DropDir{};
};

// Who decides a case whose votes reach a threshold.
enum class DecideMode {
    Votes, // the votes act at once
    Sysop, // the case waits for the sysop's command
};

// Lines 7 to 12: the thresholds, the new-user level, the validation profile
// and the two switches; then the rules of the settings (config/door_settings.h).
struct DoorRules {
    std::int16_t YesThreshold = 0;
    std::int16_t NoThreshold = 0;
    std::int16_t NewUserLevel = 0;
    char ProfileLetter = 0;
    bool WaitForCallback = false;
    bool EnforceBlacklist = false;
    // vote_level: a caller below it may not vote.
    std::int32_t VoteLevel = 0;
    DecideMode Decide = DecideMode::Votes;
    // notify: the command's words; empty, no command.
    std::vector<std::string> Notify{};
};

struct DoorConfig {
    BoardDirs Dirs;
    DoorRules Rules;
};

// Reads QUORIX.CFG in the current directory, its directories on DOS drives
// mapped by Drives. It takes no bracket itself: the caller brackets it with
// what else belongs to the same read.
DoorConfig LoadConfig(const DriveRoots& Drives = {});
// The directory part of a configuration line: up to and including its last
// "\" or "/".
std::string DirectoryOf(std::string_view Line);
