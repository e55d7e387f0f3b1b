#pragma once
// The door's settings beyond QUORIX.CFG: QUORIX.INI beside it, "key = value"
// a line, "#" starting a comment line, any line ends; and the environment,
// where each key has its variable QUORIX_<KEY> (QUORIX_IDLE_SECONDS for
// idle_seconds) that wins over the file wherever it is set. Read once at
// start-up; every value keeps where it came from, for `quorix --check`.
//
//   host                   renegade, enigma:DIRECTORY or synchronet:CTRL (store/host_setting.h)
//   enigma_groups          the groups a validated ENiGMA½ user joins
//   host_lock_seconds      how long a host's own locks are tried for (Synchronet's)
//   idle_seconds           the idle limit (call/call_clock.h)
//   idle_warning_seconds   the warning before it
//   com<N>                 the line of port N (platform/line/line_setting.h)
//   drive_<L>              the Linux directory of DOS drive L (platform/os/drives.h)
//   vote_level             the security level a caller needs to vote
//   decide                 votes (the votes act), or sysop (they wait for him)
//   notify                 a command run after every decision
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "config/config.h"
#include "platform/os/drives.h"

inline constexpr std::string_view SettingsFileName = "QUORIX.INI";

enum class SettingSource { Default, File, Environment };

struct SettingValue {
    std::string Text;
    SettingSource Source = SettingSource::Default;
    int Line = 0; // QUORIX.INI's line, for a value from the file
};

// A line of QUORIX.INI the door does not take: an unknown key (a typo), a
// line without "=", a key set twice. Line counts from 1.
struct SettingsNote {
    int Line = 0;
    std::string Text;
};

struct SettingsFileRead {
    std::map<std::string, SettingValue> Values; // by key, lower case; the last line wins
    std::vector<SettingsNote> Notes;
};
// QUORIX.INI's bytes: lines end at CR LF, CR or LF, a Ctrl-Z ends the file;
// blanks around keys and values are dropped; a line whose first character
// other than a blank is "#" is a comment, and so is an empty one. Keys are
// matched without regard to case.
SettingsFileRead ReadSettingsText(std::string_view Bytes);

// A key the door knows: one of the fixed keys above, com1 to com255, or
// drive_a to drive_z. Key in lower case.
bool SettingKeyKnown(std::string_view Key);
// The key's variable: QUORIX_ and the key upper-cased.
std::string SettingVariable(std::string_view Key);

// The environment as NAME=VALUE texts.
using SettingsEnvironment = std::vector<std::string>;

struct DoorSettings {
    // Every key QUORIX.INI or the environment sets, with its value.
    std::map<std::string, SettingValue> Values;
    std::vector<SettingsNote> Notes;
    bool FileFound = false;
    // The value of Key, or none when neither the file nor the environment
    // sets it.
    const SettingValue* Find(std::string_view Key) const;
    // The same as the C text the door's readers take: null when unset.
    const char* Text(std::string_view Key) const;
};
// The file's values with the environment's over them.
DoorSettings SettingsOf(const SettingsFileRead& File, bool FileFound,
                        const SettingsEnvironment& Environment);
// QUORIX.INI in the current directory (none is no fault) and this process's
// environment. A QUORIX.INI that cannot be read stops as QUORIX.CFG does.
DoorSettings LoadSettings();

// Where a value came from, in the sysop's words: "default",
// "QUORIX.INI line 4", "environment QUORIX_DECIDE".
std::string SettingSourceText(std::string_view Key, const SettingValue& Value);

// The setting as the sysop wrote it, for a message about its value:
// "QUORIX_HOST=VALUE" from the environment, "QUORIX.INI line 3: host = VALUE"
// from the file.
std::string SettingShown(std::string_view Key, const SettingValue& Value);

// The drives the settings map.
DriveRoots SettingsDriveRoots(const DoorSettings& Settings);

// The typed settings, each "" and its value, or why the door cannot use the
// text ("not votes or sysop"); null or empty text is the default.
std::string VoteLevelFrom(const char* Text, std::int32_t& Level);
std::string DecideFrom(const char* Text, DecideMode& Mode);
// The command's words: split at blanks, a word in double quotes may hold
// blanks; no shell ever reads it. Empty text: no command.
std::string NotifyCommandFrom(const char* Text, std::vector<std::string>& Words);
