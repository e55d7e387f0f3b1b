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
//   carrier         CheckCarrier
//   flag-create     CreateInUseFlag
//   flag-delete     DeleteInUseFlag
//   finish, exit    FinishDoor, ExitDoor
// After the last action the program ends with exit code 0.
#include <cstdio>
#include <string>
#include <string_view>

#include "config/prompt_file.h"
#include "platform/os/console.h"
#include "platform/os/exit_chain.h"
#include "platform/os/idle.h"
#include "platform/os/keyboard.h"
#include "platform/pc/desqview.h"
#include "serial/port.h"
#include "shell/lifecycle.h"
#include "store/door_setup.h"
#include "term/door_output.h"
#include "term/input.h"

namespace {

bool PortWaiting() {
    return RemoteActive && !PortInputEmpty();
}

void Report(const std::string& Text) {
    ConsoleWriteLine(Text);
    ConsoleFlush();
}

bool RunAction(const Board& Board, std::string_view Action) {
    auto Value = [&](std::string_view Name) -> std::string_view {
        return Action.substr(Name.size());
    };
    if (Action == "readline") {
        std::string Line;
        ReadLine(Line);
        Report("<line " + std::to_string(Line.size()) + ":" + Line + ">");
    } else if (Action == "getkey") {
        std::uint8_t Key = 0;
        GetKey(Key);
        Report("<key " + std::to_string(Key) + ">");
    } else if (Action == "pause" || Action == "pause-quiet") {
        PauseForKey(Action == "pause");
        Report("<paused>");
    } else if (Action.starts_with("mark=")) {
        Report(std::string(Value("mark=")));
    } else if (Action.starts_with("write=")) {
        DoorWrite(Value("write="));
    } else if (Action == "wait-port") {
        while (!PortWaiting()) {
            IdleUntilInput();
        }
    } else if (Action == "wait-both") {
        while (!PortWaiting() || !LocalKeyPressed()) {
            IdleUntilInput();
        }
    } else if (Action == "pending") {
        Report(std::string("<pending port:") + (PortWaiting() ? "1" : "0") +
               " local:" + (LocalKeyPressed() ? "1" : "0") + ">");
    } else if (Action == "state") {
        Report(std::string("<state remote:") + (RemoteActive ? "1" : "0") +
               " port:" + std::to_string(PortNumber) + " name:" + CallerName + ">");
    } else if (Action.starts_with("cursor=") && Action.size() == 9) {
        SetCursorShape(Action[7], Action[8]);
    } else if (Action == "intro") {
        ShowIntro(Board);
    } else if (Action == "final") {
        ShowFinal(Board);
    } else if (Action == "carrier") {
        CheckCarrier();
    } else if (Action == "flag-create") {
        CreateInUseFlag(Board);
    } else if (Action == "flag-delete") {
        DeleteInUseFlag(Board);
    } else if (Action == "finish") {
        FinishDoor(Board);
    } else if (Action == "exit") {
        ExitDoor(Board);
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
    PortInstallExitHook();
    DvPresent = DvDetect();
    BeginDoorCall();
    const DoorSetup Setup = LoadDoorSetup();
    UsePrompts(Setup.Prompts);
    StartDoor(Argv[1][0], Setup.Files);
    for (int I = 2; I < Argc; ++I) {
        if (!RunAction(Setup.Files, Argv[I])) {
            Report(std::string("<unknown action ") + Argv[I] + ">");
            Halt(64);
        }
    }
    Halt(0);
}
