#pragma once
// A scripted keyboard and caller's line, swapped in for the local keyboard,
// the idle wait and the FOSSIL service (their tables) by ScriptStart. The
// script is a list of steps - a key at the local keyboard, a key on the
// caller's line, a carrier drop - handed to the door one step per input poll:
// a step is taken only when the door idles because it found nothing, so the
// purges at the start and end of every wait never eat a key, and a key the
// door does not take before it idles again is dropped, as on a real line.
// When the door idles with no step left, the caller hangs up (the line is
// open and has a carrier) or the program ends with ScriptEndedExitCode, so no
// test can wait for ever.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// The exit code of a program that waited for input after the script's end.
inline constexpr int ScriptEndedExitCode = 97;

// A caller on port 1 (the line answers initialise with the signature, has a
// carrier until the script drops it) or the local keyboard alone.
enum class ScriptCall { Local, Remote };

enum class ScriptStepKind { LocalKey, LineKey, DropCarrier };
struct ScriptStep {
    ScriptStepKind Kind = ScriptStepKind::LineKey;
    std::uint8_t Key = 0;
};

// One step per byte of Keys, at the keyboard or on the line; the carrier drop.
std::vector<ScriptStep> ScriptLocalKeys(std::string_view Keys);
std::vector<ScriptStep> ScriptLineKeys(std::string_view Keys);
ScriptStep ScriptDropCarrier();

// Starts a script from nothing: no key waiting, the line closed with its
// carrier up, nothing received; and swaps the scripted keyboard, waits and
// line in, for the rest of the process (ScriptRun does it in its child).
void ScriptStart(ScriptCall Call, std::vector<ScriptStep> Steps);

// Every byte handed to the caller so far, as the line carried it.
const std::string& ScriptLineBytes();
// The steps the door has not taken yet.
std::size_t ScriptStepsLeft();
