#pragma once
// The prompts a door call shows: the host's pause prompt and yes/no question
// (from STRING.DAT, store/host_records.h) and the door's own prompt lines,
// nuvstr.ans in DataDir, one prompt a line with pipe codes allowed.
#include <array>
#include <string>
#include <string_view>

// Entries 1..20 hold lines 1..20 of nuvstr.ans, pipe codes expanded; entry 0
// is unused, as are entries past the file's last line (empty).
inline constexpr int PromptCount = 20;
using PromptList = std::array<std::string, PromptCount + 1>;

struct DoorPrompts {
    std::string Pause;    // pipe codes expanded
    std::string Continue; // pipe codes expanded
    PromptList Table{};
};

// Reads the prompt file at Path. At least one line is always taken (an
// empty file gives one empty prompt); reading stops after the 20th.
PromptList ReadPromptFile(std::string_view Path);
