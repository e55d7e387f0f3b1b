#include "call/call_input.h"

#include <cassert>

#include "store/node_lock.h"

namespace {

CallStep StepOf(WaitEnd End) {
    switch (End) {
    case WaitEnd::CarrierLost:
        return CallEnding::CarrierLost;
    case WaitEnd::StopAsked:
        return CallEnding::Stopped;
    case WaitEnd::Input:
        break;
    }
    return std::nullopt;
}

// Another node must never wait for the lock while this caller thinks.
void CheckNoLockHeld() {
    assert(!NodeLockHeld());
}

} // namespace

CallStep CallReadLine(const Call& Call, std::string& Line) {
    CheckNoLockHeld();
    return StepOf(ReadLine(Call.Line, Line));
}

CallStep CallGetKey(const Call& Call, std::uint8_t& Key) {
    CheckNoLockHeld();
    return StepOf(GetKey(Call.Line, Key));
}

CallStep CallPause(const Call& Call, PauseShows Shows) {
    CheckNoLockHeld();
    return StepOf(PauseForKey(Call.Line, Shows, Call.Prompts.Pause));
}

CallStep CallWatch(const Call& Call) {
    return StepOf(WatchLine(Call.Line));
}
