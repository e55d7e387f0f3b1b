#include "call/ending.h"

#include "call/call_input.h"
#include "call/lifecycle.h"
#include "platform/os/console.h"
#include "platform/os/delay.h"
#include "serial/port.h"
#include "store/activity_log.h"
#include "term/door_output.h"
#include "term/input.h"

namespace {

void ReportCarrierLost(const Board& Board, const Call& Call) {
    ConsoleWriteLine("Carrier Lost");
    WriteLog(Board, Call.Name + " DROPPED CARRIER");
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
        ReportCarrierLost(Board, Call);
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
    // The pause's own carrier loss ends the call the same way, logged.
    if (CallPause(Call) == CallEnding::CarrierLost) {
        ReportCarrierLost(Board, Call);
    }
    ExitDoor(Board);
}

void HangUpCaller() {
    // A real line would cut the last screen off: it leaves first.
    for (int Waited = 0; Waited < 5000 && !PortOutputDrained(); Waited += 10) {
        DelayMs(10);
    }
    PortLowerDtr();
    DelayMs(100);
    PortRaiseDtr();
}
