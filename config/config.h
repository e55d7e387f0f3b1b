#pragma once
// The loaded configuration: QUORIX.CFG, the host's two prompts from
// STRING.DAT and the door's prompt lines from nuvstr.ans. Set once per run by
// LoadConfig, read-only afterwards.
#include <array>
#include <cstdint>
#include <string>
#include <string_view>

struct DoorConfigRecord {
    std::string DataDir; // each directory ends in its separator
    std::string ScreenDir;
    std::string KeepDir;
    std::string HostSystemDir;
    std::string HostDataDir;
    std::string DropDir;
    std::int16_t YesThreshold = 0;
    std::int16_t NoThreshold = 0;
    std::int16_t NewUserLevel = 0;
    char ProfileLetter = 0;
    bool WaitForCallback = false;
    bool EnforceBlacklist = false;
};

extern DoorConfigRecord DoorConfig;
extern std::string PausePrompt;
extern std::string ContinuePrompt;
// Entries 1..20 hold lines 1..20 of nuvstr.ans, pipe codes expanded; entry 0
// is unused.
inline constexpr int PromptCount = 20;
extern std::array<std::string, PromptCount + 1> PromptTable;

void LoadConfig(DoorConfigRecord& Config);
// The directory part of a configuration line: up to and including its last
// "\" or "/".
std::string DirectoryOf(std::string_view Line);
