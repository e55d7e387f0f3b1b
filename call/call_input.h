#pragma once
// The call's waits for the caller: term's waits (term/input.h), with what
// the line's watch found turned into the call's ending - a carrier lost, or
// the BBS stopping the call - and the call's clocks over every wait
// (call/call_clock.h): after the idle limit without a byte from either side
// the warning on both screens, after its grace the time-out; and the end of
// the caller's time, whatever the wait. A wait that ends the call returns
// that ending; its caller returns it at once, up to the entry, which ends
// the call (call/ending.h). No wait runs while the node lock is held.
#include <cstdint>
#include <string>
#include <string_view>

#include "call/call.h"
#include "term/input.h"

// Again: what the line is drawn after when a timer's line came in between.
[[nodiscard]] CallStep CallReadLine(const Call& Call, std::string& Line,
                                    std::string_view Again = {});
[[nodiscard]] CallStep CallGetKey(const Call& Call, std::uint8_t& Key, std::string_view Again = {});
// PauseForKey with the call's pause prompt.
[[nodiscard]] CallStep CallPause(const Call& Call, PauseShows Shows = PauseShows::Prompt);
// The line's watch alone; no clock.
[[nodiscard]] CallStep CallWatch(const Call& Call);
