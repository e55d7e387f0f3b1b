#include "call/ending.h"

#include "call/call_input.h"
#include "call/lifecycle.h"
#include "platform/os/clock.h"
#include "platform/os/console.h"
#include "platform/os/delay.h"
#include "platform/os/idle.h"
#include "serial/port.h"
#include "store/activity_log.h"
#include "term/door_output.h"
#include "term/input.h"

namespace {

// Waits until what was written has left the port, five seconds of the
// call's clock at most (a caller who takes no more bytes holds it no longer).
void LetOutputLeave() {
    const std::int64_t Until = ClockSteadyMs() + 5000;
    for (int Pass = 0; !PortOutputDrained() && ClockSteadyMs() < Until; ++Pass) {
        IdleWhileDraining(Pass);
    }
}

// What an ending that is no one's choice leaves behind: the local screen's
// line or the caller's (who is still there when the time ended his call),
// and the log line. The other endings report nothing.
void ReportEnding(const Board& Board, const Call& Call, CallEnding Ending) {
    switch (Ending) {
    case CallEnding::CarrierLost:
        ConsoleWriteLine("Carrier Lost");
        WriteLog(Board, Call.Name + " DROPPED CARRIER");
        break;
    case CallEnding::TimedOut:
        DoorWrite(Call.Line, TimedOutLine);
        LetOutputLeave();
        WriteLog(Board, Call.Name + " TIMED OUT, call ended");
        break;
    case CallEnding::OutOfTime:
        DoorWrite(Call.Line, OutOfTimeLine);
        LetOutputLeave();
        WriteLog(Board, Call.Name + " OUT OF TIME, call ended");
        break;
    case CallEnding::Finish:
    case CallEnding::Stopped:
    case CallEnding::HungUp:
    case CallEnding::Completed:
        break;
    }
}

// The port closed under the standard cursor, INUSE.FLG left for the next
// call that ends through the exit.
void CloseCall() {
    SetCursorShape('C', 'S');
    PortClose();
}

} // namespace

int CallExitCode(CallEnding Ending) {
    return Ending == CallEnding::Completed ? 0 : 1;
}

int EndCall(const Board& Board, const Call& Call, CallEnding Ending) {
    switch (Ending) {
    case CallEnding::Finish:
        FinishDoor(Board, Call);
        break;
    case CallEnding::CarrierLost:
    case CallEnding::TimedOut:
    case CallEnding::OutOfTime:
        ReportEnding(Board, Call, Ending);
        ExitDoor(Board);
        break;
    case CallEnding::Stopped:
        ExitDoor(Board);
        break;
    case CallEnding::HungUp:
    case CallEnding::Completed:
        CloseCall();
        break;
    }
    return CallExitCode(Ending);
}

void ExitDoor(const Board& Board) {
    SetCursorShape('C', 'S');
    ConsoleWriteLine("");
    PortClose();
    DeleteInUseFlag(Board);
}

void FinishDoor(const Board& Board, const Call& Call) {
    ShowFinal(Board, Call);
    DoorWrite(Call.Line, CreditFirstHalf);
    DoorWrite(Call.Line, CreditSecondHalf);
    // The pause's own carrier loss or time-out ends the call the same way,
    // logged.
    if (CallStep Ended = CallPause(Call)) {
        ReportEnding(Board, Call, *Ended);
    }
    ExitDoor(Board);
}

void HangUpCaller() {
    // A real line would cut the last screen off: it leaves first.
    LetOutputLeave();
    PortLowerDtr();
    DelayMs(100);
    PortRaiseDtr();
}
