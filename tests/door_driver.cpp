// Drives the door call's pieces one by one for the end-to-end tests:
//
//     quorix-door-driver MODE ACTION...
//
// StartDoor(MODE) runs first (MODE is V, N or C), then each ACTION in turn.
// What an action learns is written to the local console only, so the caller's
// line carries exactly what the door itself sends. Actions:
//   readline        ReadLine, then "<line N:TEXT>" (N the length)
//   getkey          GetKey, then "<key N>"
//   pause           PauseForKey(true), then "<paused>"
//   pause-quiet     PauseForKey(false), then "<paused>"
//   mark=TEXT       TEXT and a line end on the local console
//   write=TEXT      DoorWrite(TEXT)
//   wait-port       waits until a byte is waiting at the port, without taking it
//   wait-both       waits until input is waiting on both sides, without taking it
//   pending         "<pending port:P local:L>" (1 when input is waiting there)
//   state           "<state remote:R port:P name:NAME>"
//   cursor=AS       SetCursorShape(A, S)
//   intro, final    ShowIntro, ShowFinal
//   carrier         the line's watch
//   flag-create     CreateInUseFlag
//   flag-delete     DeleteInUseFlag
//   finish, exit    FinishDoor, ExitDoor
// A wait or watch that ends the call ends it there, as the door does, with
// its exit code; after the last action the program ends with exit code 0.
// QUORIX_TEST_CLOCK_SPEED runs the call's clock faster (tests/support/fast_clock.h).
#include <cstdio>
#include <string>
#include <string_view>

#include "call/call_input.h"
#include "call/ending.h"
#include "call/lifecycle.h"
#include "platform/os/console.h"
#include "platform/os/exit_chain.h"
#include "platform/os/idle.h"
#include "platform/os/keyboard.h"
#include "platform/pc/desqview.h"
#include "serial/port.h"
#include "store/door_setup.h"
#include "term/door_output.h"
#include "term/input.h"
#include "tests/support/fast_clock.h"

namespace {

bool PortWaiting(const Call& Call) {
    return Call.Line.RemoteActive && !PortInputEmpty();
}

void Report(const std::string& Text) {
    ConsoleWriteLine(Text);
    ConsoleFlush();
}

// A step that ended the call ends the program as the door ends it.
void EndIfOver(const Board& Board, const Call& Call, CallStep Step) {
    if (Step) {
        Halt(EndCall(Board, Call, *Step));
    }
}

bool RunAction(const Board& Board, const Call& Call, std::string_view Action) {
    auto Value = [&](std::string_view Name) -> std::string_view {
        return Action.substr(Name.size());
    };
    if (Action == "readline") {
        std::string Line;
        EndIfOver(Board, Call, CallReadLine(Call, Line));
        Report("<line " + std::to_string(Line.size()) + ":" + Line + ">");
    } else if (Action == "getkey") {
        std::uint8_t Key = 0;
        EndIfOver(Board, Call, CallGetKey(Call, Key));
        Report("<key " + std::to_string(Key) + ">");
    } else if (Action == "pause" || Action == "pause-quiet") {
        EndIfOver(Board, Call,
                  CallPause(Call, Action == "pause" ? PauseShows::Prompt : PauseShows::ColourOnly));
        Report("<paused>");
    } else if (Action.starts_with("mark=")) {
        Report(std::string(Value("mark=")));
    } else if (Action.starts_with("write=")) {
        DoorWrite(Call.Line, Value("write="));
    } else if (Action == "wait-port") {
        while (!PortWaiting(Call)) {
            IdleUntilInput();
        }
    } else if (Action == "wait-both") {
        while (!PortWaiting(Call) || !LocalKeyPressed()) {
            IdleUntilInput();
        }
    } else if (Action == "pending") {
        Report(std::string("<pending port:") + (PortWaiting(Call) ? "1" : "0") +
               " local:" + (LocalKeyPressed() ? "1" : "0") + ">");
    } else if (Action == "state") {
        Report(std::string("<state remote:") + (Call.Line.RemoteActive ? "1" : "0") +
               " port:" + std::to_string(Call.Port) + " name:" + Call.Name + ">");
    } else if (Action.starts_with("cursor=") && Action.size() == 9) {
        SetCursorShape(Action[7], Action[8]);
    } else if (Action == "intro") {
        ShowIntro(Board, Call);
    } else if (Action == "final") {
        ShowFinal(Board, Call);
    } else if (Action == "carrier") {
        EndIfOver(Board, Call, CallWatch(Call));
    } else if (Action == "flag-create") {
        CreateInUseFlag(Board);
    } else if (Action == "flag-delete") {
        DeleteInUseFlag(Board);
    } else if (Action == "finish") {
        Halt(EndCall(Board, Call, CallEnding::Finish));
    } else if (Action == "exit") {
        ExitDoor(Board);
        Halt(1);
    } else {
        return false;
    }
    return true;
}

} // namespace

int main(int Argc, char** Argv) {
    if (Argc < 2 || std::string_view(Argv[1]).size() != 1) {
        std::fprintf(stderr, "usage: quorix-door-driver V|N|C ACTION...\n");
        return 64;
    }
    FastClockFromSetting();
    PortInstallExitHook();
    DvPresent = DvDetect();
    BeginDoorCall();
    const DoorSetup Setup = LoadDoorSetup();
    const Call Call = StartDoor(Argv[1][0], Setup.Files, Setup.Prompts, Setup.Settings);
    for (int I = 2; I < Argc; ++I) {
        if (!RunAction(Setup.Files, Call, Argv[I])) {
            Report(std::string("<unknown action ") + Argv[I] + ">");
            Halt(64);
        }
    }
    Halt(0);
}
