#pragma once
// Which host BBS keeps the board's users, as QUORIX_HOST says: Renegade-format
// files (USERS.DAT and USERS.IDX in HostDataDir, the default) or another
// host of store/host_ops.h's list, `WORD:PLACE` naming it and where its
// users are (`enigma:DIRECTORY`, the directory of ENiGMA½'s user.sqlite3).
// QUORIX_ENIGMA_GROUPS names the groups a validated ENiGMA½ user joins. Read
// once at start-up; the board carries it.
#include <string>
#include <string_view>
#include <vector>

enum class HostKind { Renegade, Enigma };

struct HostSetting {
    HostKind Kind = HostKind::Renegade;
    // ENiGMA½: the directory as QUORIX_HOST names it, ending in "/", its
    // user.sqlite3, and the groups of a validated user.
    std::string Directory{};
    std::string Database{};
    std::vector<std::string> Groups{};
};

inline constexpr std::string_view HostSettingVariable = "QUORIX_HOST";
inline constexpr std::string_view EnigmaDatabaseName = "user.sqlite3";

// The environment's other settings a host reads with QUORIX_HOST (null when
// unset).
struct HostEnvironment {
    const char* EnigmaGroups = nullptr; // QUORIX_ENIGMA_GROUPS
};

// The setting for the values of QUORIX_HOST and QUORIX_ENIGMA_GROUPS (null
// when unset). Unset, empty or "renegade" (any case): the Renegade files;
// "enigma:DIRECTORY": ENiGMA½'s database there. "" and Setting, or what is
// wrong with the value, naming the setting as Shown says it (by default
// QUORIX_HOST=VALUE).
std::string HostSettingFrom(const char* Value, const char* Groups, HostSetting& Setting,
                            std::string_view Shown = {});
std::string HostSettingFrom(const char* Value, const HostEnvironment& Env, HostSetting& Setting,
                            std::string_view Shown = {});
// The forms QUORIX_HOST takes, for the sysop: "renegade or enigma:DIRECTORY".
std::string HostSettingChoices();

// In the sysop's words: "Renegade files in HostDataDir", "ENiGMA½ database
// PATH".
std::string HostSettingText(const HostSetting& Setting);
