#include "call/call_input.h"

#include <cassert>

#include "call/call_clock.h"
#include "platform/os/clock.h"
#include "store/node_lock.h"
#include "term/door_output.h"

namespace {

// The call's clocks over one wait: the idle limit counts from the wait's
// first pass (a pause's first comes while its screen is still leaving the
// port, so that a caller who takes no more bytes cannot hold it) and from
// every byte that comes; the time left counts from the call's start.
// The idle warning goes to both screens once a wait, a byte ends it; the
// warning that the caller's time is nearly up once a call.
class CallTimer final : public WaitTimer {
  public:
    explicit CallTimer(const Call& Call) : TheCall(Call) {}

    TimerTurn Pass(bool Came) override {
        const std::int64_t Now = ClockSteadyMs();
        if (Came || !Started) {
            Idle = {.SinceMs = Now, .WarnedAtMs = std::nullopt};
            Started = true;
        }
        const ClockTurn Turn = CallClockTurn(TheCall.Limits, Idle, Now);
        if (Turn != ClockTurn::OutOfTime &&
            TimeLeftWarningDue(TheCall.Limits, TheCall.TimeLeftWarned, Now)) {
            TheCall.TimeLeftWarned = TimeLeftWarning::Given;
            DoorWrite(TheCall.Line, TimeLeftWarningText(*TheCall.Limits.EndsAtMs - Now));
            return TimerTurn::Shown;
        }
        switch (Turn) {
        case ClockTurn::Wait:
            break;
        case ClockTurn::Warn:
            Idle.WarnedAtMs = Now;
            DoorWrite(TheCall.Line, IdleWarningText(TheCall.Limits.WarningSeconds));
            return TimerTurn::Shown;
        case ClockTurn::TimedOut:
            Ending = CallEnding::TimedOut;
            return TimerTurn::End;
        case ClockTurn::OutOfTime:
            Ending = CallEnding::OutOfTime;
            return TimerTurn::End;
        }
        return TimerTurn::Wait;
    }

    // Why the timer ended the wait.
    CallEnding Ending = CallEnding::TimedOut;

  private:
    const Call& TheCall;
    bool Started = false;
    IdleWatch Idle;
};

// What a wait came to for the call; the line's watch alone has no timer.
CallStep StepOf(WaitEnd End, const CallTimer* Timer) {
    switch (End) {
    case WaitEnd::CarrierLost:
        return CallEnding::CarrierLost;
    case WaitEnd::StopAsked:
        return CallEnding::Stopped;
    case WaitEnd::TimeUp:
        assert(Timer != nullptr);
        return Timer != nullptr ? Timer->Ending : CallEnding::TimedOut;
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

CallStep CallReadLine(const Call& Call, std::string& Line, std::string_view Again) {
    CheckNoLockHeld();
    CallTimer Timer(Call);
    return StepOf(ReadLine(Call.Line, Line, Timer, Again), &Timer);
}

CallStep CallGetKey(const Call& Call, std::uint8_t& Key, std::string_view Again) {
    CheckNoLockHeld();
    CallTimer Timer(Call);
    return StepOf(GetKey(Call.Line, Key, Timer, Again), &Timer);
}

CallStep CallPause(const Call& Call, PauseShows Shows) {
    CheckNoLockHeld();
    CallTimer Timer(Call);
    return StepOf(PauseForKey(Call.Line, Shows, Call.Prompts.Pause, Timer), &Timer);
}

CallStep CallWatch(const Call& Call) {
    return StepOf(WatchLine(Call.Line), nullptr);
}
