#pragma once
// Which host BBS keeps the board's users, as QUORIX_HOST says: Renegade-format
// files (USERS.DAT and USERS.IDX in HostDataDir, the default) or another
// host of store/host_ops.h's list, `WORD:PLACE` naming it and where its
// users are (`enigma:DIRECTORY`, the directory of ENiGMA½'s user.sqlite3;
// `synchronet:CTRL`, Synchronet's ctrl directory, $SBBSCTRL when CTRL is
// left out). enigma_groups names the groups a validated ENiGMA½ user joins;
// host_lock_seconds how long Synchronet's own locks are tried for
// (config/door_settings.h). Read once at start-up; the board carries it.
#include <string>
#include <string_view>
#include <vector>

enum class HostKind { Renegade, Enigma, Synchronet };

struct HostSetting {
    HostKind Kind = HostKind::Renegade;
    // ENiGMA½: the directory as QUORIX_HOST names it, ending in "/", its
    // user.sqlite3, and the groups of a validated user.
    // Synchronet: Directory is the ctrl directory (main.ini, node.dab),
    // UserDir the data directory's user/ (user.tab, name.dat), both from
    // the root once the board is made; "" when main.ini cannot be read.
    std::string Directory{};
    std::string Database{};
    std::vector<std::string> Groups{};
    std::string UserDir{};
    // How long the host's own locks are tried for, in milliseconds.
    int LockWaitMs = 0;
};

inline constexpr std::string_view HostSettingVariable = "QUORIX_HOST";
inline constexpr std::string_view EnigmaDatabaseName = "user.sqlite3";

// The environment's other settings a host reads with QUORIX_HOST (null when
// unset).
struct HostEnvironment {
    const char* EnigmaGroups = nullptr; // enigma_groups
    const char* SbbsCtrl = nullptr;     // SBBSCTRL, as Synchronet sets it for its programs
    const char* LockSeconds = nullptr;  // host_lock_seconds
    // How the sysop wrote host_lock_seconds, for a message ("" for
    // QUORIX_HOST_LOCK_SECONDS=VALUE).
    std::string LockSecondsShown{};
};

// The setting for the values of QUORIX_HOST and QUORIX_ENIGMA_GROUPS (null
// when unset). Unset, empty or "renegade" (any case): the Renegade files;
// "enigma:DIRECTORY": ENiGMA½'s database there; "synchronet:CTRL":
// Synchronet's user base. "" and Setting, or what is wrong with the value,
// naming the setting as Shown says it (by default QUORIX_HOST=VALUE).
std::string HostSettingFrom(const char* Value, const char* Groups, HostSetting& Setting,
                            std::string_view Shown = {});
std::string HostSettingFrom(const char* Value, const HostEnvironment& Env, HostSetting& Setting,
                            std::string_view Shown = {});
// The forms QUORIX_HOST takes, for the sysop: "renegade, enigma:DIRECTORY or
// synchronet:CTRL".
std::string HostSettingChoices();

// In the sysop's words: "Renegade files in HostDataDir", "ENiGMA½ database
// PATH".
std::string HostSettingText(const HostSetting& Setting);
