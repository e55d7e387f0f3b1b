#include "config/config.h"

// Placeholder until the loader lands.
DoorConfigRecord DoorConfig;
std::string PausePrompt;
std::string ContinuePrompt;
std::array<std::string, PromptCount + 1> PromptTable;

void LoadConfig(DoorConfigRecord&) {}
std::string DirectoryOf(std::string_view Line) { return std::string(Line); }
