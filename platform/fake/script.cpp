/*
 * Plays the keyboard, the idle wait and the FOSSIL line from one shared Script. The script moves
 * on only in UntilInput, which puts the next key in Waiting; ReadKey or LineCall then takes it if
 * its kind matches. Sent bytes gather in Held until Flush moves them to Received, after flushing
 * the console. ScriptStart resets the state and fills the tables, so it has to come before the
 * door's first input or output.
 */
#include "platform/fake/script.h"

#include <optional>
#include <utility>

#include "platform/line/fossil.h"
#include "platform/os/console.h"
#include "platform/os/exit_chain.h"
#include "platform/os/idle.h"
#include "platform/os/keyboard.h"
#include "platform/os/signals.h"

namespace {

// Held bytes are handed over in chunks of this size, as the service does.
constexpr std::size_t TransmitChunk = 4096;
// The port index of the caller's line: port 1.
constexpr std::uint16_t LineIndex = 0;

struct ScriptState {
    ScriptCall Call = ScriptCall::Local;
    std::vector<ScriptStep> Steps;
    // The first step not handed out yet. It never passes Steps.size(), so ScriptStepsLeft cannot
    // wrap below zero.
    std::size_t Next = 0;
    // The key the door may take now, from the step of its last idle.
    std::optional<ScriptStep> Waiting;
    bool LineOpen = false;
    // Independent of LineOpen: opening the line again does not bring a dropped carrier back.
    bool Carrier = true;
    std::string Held; // transmitted, not yet handed over
    std::string Received;
};

ScriptState Script;

bool Waits(ScriptStepKind Kind) {
    return Script.Waiting && Script.Waiting->Kind == Kind;
}

// A key of the other kind stays where it is and the answer is 0. A scripted key of 0 looks the
// same, so only Waits can tell the two apart.
std::uint8_t Take(ScriptStepKind Kind) {
    if (!Waits(Kind)) {
        return 0;
    }
    std::uint8_t Key = Script.Waiting->Key;
    Script.Waiting.reset();
    return Key;
}

bool Serving(std::uint16_t Dx) {
    return Script.LineOpen && Dx == LineIndex;
}

std::vector<ScriptStep> KeysOf(ScriptStepKind Kind, std::string_view Keys) {
    std::vector<ScriptStep> Steps;
    for (char Key : Keys) {
        // The cast keeps bytes above 127 in the range 128 to 255 where char is signed.
        Steps.push_back({Kind, static_cast<std::uint8_t>(Key)});
    }
    return Steps;
}

std::uint16_t Status() {
    // Output can be called empty without a look at Held, because LineCall flushes before it asks
    // for the status.
    std::uint16_t Ax = FossilRoomBit | FossilOutputEmptyBit;
    if (Script.Carrier) {
        Ax |= FossilCarrierBit;
    }
    if (Waits(ScriptStepKind::LineKey)) {
        Ax |= FossilDataReadyBit;
    }
    return Ax;
}

} // namespace

std::vector<ScriptStep> ScriptLocalKeys(std::string_view Keys) {
    return KeysOf(ScriptStepKind::LocalKey, Keys);
}

std::vector<ScriptStep> ScriptLineKeys(std::string_view Keys) {
    return KeysOf(ScriptStepKind::LineKey, Keys);
}

ScriptStep ScriptDropCarrier() {
    return {ScriptStepKind::DropCarrier, 0};
}

const std::string& ScriptLineBytes() {
    return Script.Received;
}

std::size_t ScriptStepsLeft() {
    // A key now in Waiting has been handed out and is no longer counted.
    return Script.Steps.size() - Script.Next;
}

namespace {

void Flush();
int NoFd();

// The local keyboard.

bool KeyPressed() {
    return Waits(ScriptStepKind::LocalKey);
}

std::uint8_t ReadKey() {
    return Take(ScriptStepKind::LocalKey);
}

void NoKeyboardStep() {}
bool KeysPending() {
    return KeyPressed();
}
bool NeverHungUp() {
    return false;
}

// The idle waits.

void UntilInput() {
    Flush();
    // Whatever the door left waiting it did not look at: it is gone.
    Script.Waiting.reset();
    // With the keys A and B, the first idle offers A; the second drops A if it was not taken and
    // offers B.
    if (Script.Next < Script.Steps.size()) {
        const ScriptStep& Step = Script.Steps[Script.Next++];
        // A carrier drop leaves Waiting empty, so this idle ends without a key and the door learns
        // of it from the line status.
        if (Step.Kind == ScriptStepKind::DropCarrier) {
            Script.Carrier = false;
        } else {
            Script.Waiting = Step;
        }
        return;
    }
    // After the last step a remote door gets one idle that ends in a hang-up, and the next one
    // halts the program. With no open line the first such idle halts it.
    if (Script.LineOpen && Script.Carrier) {
        Script.Carrier = false;
        return;
    }
    Halt(ScriptEndedExitCode);
}

// One flush empties Held completely, so there is nothing to wait for and the argument is not used.
void WhileDraining(int) {
    Flush();
}

// The FOSSIL service.

std::uint16_t LineCall(std::uint8_t Function, std::uint8_t Al, std::uint16_t Dx) {
    // Handled before the Serving test, which would refuse a line that is not open yet. Another
    // port, or a local call, gets 0 and not the signature.
    if (Function == FossilInitialise) {
        Flush();
        if (Script.Call == ScriptCall::Remote && Dx == LineIndex) {
            Script.LineOpen = true;
            return FossilSignature;
        }
        return 0;
    }
    const bool Line = Serving(Dx);
    if (Function == FossilTransmit) {
        // A line without a carrier drops what is sent, as a dead line does.
        if (Line && Script.Carrier) {
            Script.Held += static_cast<char>(Al);
            // Single bytes are not flushed one by one: the 4096th held byte sends them all on.
            if (Script.Held.size() >= TransmitChunk) {
                Flush();
            }
            return FossilRoomBit | FossilCarrierBit;
        }
        return FossilRoomBit;
    }
    // Must stay above the general Flush below, which would hand over the very bytes that are to be
    // thrown away.
    if (Function == FossilPurgeOutput) {
        ConsoleFlush();
        if (Line) {
            Script.Held.clear();
        }
        return 0;
    }
    // The remaining functions act on what the caller has seen, so everything sent before is handed
    // over first.
    Flush();
    if (!Line) {
        return FossilUnservedAnswer(Function);
    }
    switch (Function) {
    case FossilReceive:
        return Take(ScriptStepKind::LineKey);
    case FossilStatus:
        return Status();
    case FossilDeinitialise:
        Script.LineOpen = false;
        return 0;
    case FossilDtr:
        // No modem lines: lowering DTR hangs the caller up.
        if (Al == 0) {
            Script.Carrier = false;
        }
        return Al != 0 ? 1 : 0;
    case FossilPurgeInput:
        // Drops a waiting line key only; a key for the local keyboard stays.
        Take(ScriptStepKind::LineKey);
        return 0;
    case FossilLookAhead:
        // Leaves the key in place for a later receive.
        return Waits(ScriptStepKind::LineKey) ? Script.Waiting->Key : FossilNothing;
    default:
        return 0;
    }
}

std::size_t LineBlockCall(std::uint8_t Function, const std::uint8_t* Bytes, std::size_t Count,
                          std::uint16_t Dx) {
    if (Function != FossilWriteBlock) {
        return 0;
    }
    if (Serving(Dx) && Script.Carrier) {
        Script.Held.append(reinterpret_cast<const char*>(Bytes), Count);
        // A block is never split: 4000 held bytes and a block of 200 go over together as 4200.
        if (Script.Held.size() >= TransmitChunk) {
            Flush();
        }
    }
    // The full count is returned even when the bytes were dropped, so the sender does not try
    // again.
    return Count;
}

void Flush() {
    ConsoleFlush();
    Script.Received += Script.Held;
    Script.Held.clear();
}

// Flushes before closing, so the last bytes still reach Received.
void Shutdown() {
    Flush();
    Script.LineOpen = false;
}

bool InputPending() {
    return Script.LineOpen && Waits(ScriptStepKind::LineKey);
}

int NoFd() {
    return -1;
}

} // namespace

void ScriptStart(ScriptCall Call, std::vector<ScriptStep> Steps) {
    // Replaces the whole state, so no key, byte or carrier drop of an earlier script is left over.
    Script = ScriptState{};
    Script.Call = Call;
    Script.Steps = std::move(Steps);
    KeyboardOps = {
        .KeyPressed = KeyPressed,
        .ReadKey = ReadKey,
        .Start = NoKeyboardStep,
        .Detach = NoKeyboardStep,
        .PollFd = NoFd,
        .HasPending = KeysPending,
        .Lost = NoKeyboardStep,
        .HungUp = NeverHungUp,
    };
    IdleOps = {.UntilInput = UntilInput, .WhileDraining = WhileDraining};
    FossilOps = {.Call = LineCall, .BlockCall = LineBlockCall};
    // The delays hand the held bytes over as the waits do; every end of the
    // program hands over the rest.
    IdleWatchLine(
        {.Flush = Flush, .Pending = InputPending, .PollFd = NoFd, .Events = 0, .Woken = nullptr});
    TerminalsHold({.Restore = Shutdown, .RestoreInSignal = nullptr});
}
