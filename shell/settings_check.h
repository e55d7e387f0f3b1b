#pragma once
// `quorix --check` on the door's settings, as pure functions: QUORIX.INI's
// lines the door does not take, then every setting with its value and where
// it came from, each judged as the door would use it.
#include <vector>

#include "config/door_settings.h"
#include "shell/board_check_rules.h"

// Whether the notice's program can be run: found as execvp finds it.
enum class NotifyProgram { Found, Missing };

// QUORIX.INI found or not, a WARN for each line not taken, then one line a
// setting: the fixed keys, com1 to com4 and any other port set, every drive
// set.
std::vector<CheckFinding> SettingsFindings(const DoorSettings& Settings, NotifyProgram Program);
