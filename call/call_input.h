#pragma once
// The call's waits for the caller: term's waits (term/input.h), with what
// the line's watch found turned into the call's ending - a carrier lost, or
// the BBS stopping the call. A wait that ends the call returns that ending;
// its caller returns it at once, up to the entry, which ends the call
// (call/ending.h). No wait runs while the node lock is held.
#include <cstdint>
#include <string>

#include "call/call.h"
#include "term/input.h"

[[nodiscard]] CallStep CallReadLine(const Call& Call, std::string& Line);
[[nodiscard]] CallStep CallGetKey(const Call& Call, std::uint8_t& Key);
// PauseForKey with the call's pause prompt.
[[nodiscard]] CallStep CallPause(const Call& Call, PauseShows Shows = PauseShows::Prompt);
// The line's watch alone.
[[nodiscard]] CallStep CallWatch(const Call& Call);
