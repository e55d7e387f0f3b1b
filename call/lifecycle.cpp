#include "call/lifecycle.h"

#include "call/call_clock.h"
#include "call/ending.h"
#include "config/drop_file.h"
#include "platform/line/line_problem.h"
#include "platform/line/line_wiring.h"
#include "platform/os/clock.h"
#include "platform/os/console.h"
#include "platform/os/exit_chain.h"
#include "platform/os/files.h"
#include "platform/os/keyboard.h"
#include "platform/os/signals.h"
#include "platform/os/text_file.h"
#include "serial/port.h"
#include "store/activity_log.h"
#include "store/board_lock.h"
#include "term/door_output.h"

namespace {

// Voting tells the sysop on the console that it opens the port; its purges
// run whether or not a carrier was found. The line is opened outside the
// node lock: a connect: line may take seconds to answer, and every other
// node would wait for it.
void OpenVotingPort(Call& Call) {
    std::uint16_t Result = 0;
    ConsoleWriteLine("Installing Fossil");
    PortOpen(Call.Port, Result, true);
    ConsoleWriteLine("Fossil Installed");
    Call.Line.RemoteActive = PortCarrier();
    PortPurgeInput();
    PortPurgeOutput();
}

// The application and the callback check open the port without a word and
// purge only a line that has a carrier.
void OpenQuietPort(Call& Call) {
    std::uint16_t Result = 0;
    PortOpen(Call.Port, Result, true);
    Call.Line.RemoteActive = PortCarrier();
    if (Call.Line.RemoteActive) {
        PortPurgeInput();
        PortPurgeOutput();
    }
}

// A remote call whose line cannot be had ends at once, as a lost carrier
// does: the local screen (or standard error, with none) and the log say
// why, rather than a local call waiting in silence for a key.
void StopWithoutLine(const Call& Call) {
    const std::string Why = LineProblem();
    if (Call.Line.RemoteActive || Why.empty()) {
        return;
    }
    HaltWithReport(CallExitCode(CallEnding::CarrierLost), "No line for the caller",
                   CutText(Call.Name + " on port " + std::to_string(Call.Port) + ": " + Why +
                           "; the call ends"));
}

// A screen file shown unchanged, up to its end or a Ctrl-Z: escape
// sequences reach both terminals as they stand. The characters go out in
// runs; an empty file still shows one, the Ctrl-Z its end reads as.
void ShowScreenFile(const DoorLine& Line, const std::string& Path) {
    TextFile File = TextOpen(Path, TextLineEnds::Cr);
    if (TextEof(File)) {
        DoorWrite(Line, std::string(1, TextReadChar(File)));
    }
    while (!TextEof(File)) {
        DoorWrite(Line, TextReadRun(File));
    }
}

} // namespace

void BeginDoorCall() {
    KeyboardStart();
    SignalsHoldEnd();
}

void WireLines(const DoorSettings& Settings) {
    std::map<std::uint16_t, LineWire> Ports;
    for (const auto& [Key, Value] : Settings.Values) {
        if (!Key.starts_with("com")) {
            continue;
        }
        const int Port = std::stoi(Key.substr(3));
        const std::string Named =
            Value.Source == SettingSource::File
                ? std::string(SettingsFileName) + " line " + std::to_string(Value.Line) + ": " + Key
                : SettingVariable(Key);
        Ports[static_cast<std::uint16_t>(Port)] = {Value.Text, Named};
    }
    LineWirePorts(std::move(Ports));
}

Call StartDoor(char Mode, const Board& Board, const DoorPrompts& Prompts,
               const DoorSettings& Settings) {
    Call C;
    C.Prompts = Prompts;
    // Before the drop file, which may hand the caller's socket to port 1.
    WireLines(Settings);
    {
        // The run's first lock: a journal left behind is finished here.
        BoardLock Lock(Board);
        ReadDropFile(DropFileOf(Board.DropDir, Board.DropPath), C.Caller);
    }
    // The time the drop file leaves the caller counts from here.
    C.Limits = CallLimitsOf(Settings.Text(IdleSecondsSetting), Settings.Text(IdleWarningSetting),
                            C.Caller.SecondsLeft, ClockSteadyMs());
    C.Port = C.Caller.ComPort;
    C.Name = C.Caller.UserName.substr(0, CallerNameMax);
    if (Mode == 'N') {
        // The whole name, written before the port is opened.
        WriteLog(Board, CutText(C.Caller.UserName + " APPLIED"));
    }
    if (C.Caller.Baud > 0) {
        if (Mode == 'V') {
            OpenVotingPort(C);
        } else {
            OpenQuietPort(C);
        }
        StopWithoutLine(C);
        if (Mode == 'C') {
            CreateInUseFlag(Board);
        }
    } else {
        C.Line.RemoteActive = false;
    }
    if (Mode == 'V' || Mode == 'N') {
        CreateInUseFlag(Board);
    }
    return C;
}

void CreateInUseFlag(const Board& Board) {
    BoardLock Lock(Board);
    if (!FileIsRegular(Board.InUseFlag)) {
        PlatformFile Flag = FileCreate(Board.InUseFlag);
        FileClose(Flag);
    }
}

void DeleteInUseFlag(const Board& Board) {
    BoardLock Lock(Board);
    if (FileIsRegular(Board.InUseFlag)) {
        PlatformFile Flag = FileCreate(Board.InUseFlag);
        FileClose(Flag);
        FileErase(Board.InUseFlag);
    }
}

void ShowIntro(const Board& Board, const Call& Call) {
    // Bright white on black: the console's background is not known here.
    SetConsoleColour(15, 0);
    ShowScreenFile(Call.Line, Board.IntroScreen);
}

void ShowFinal(const Board& Board, const Call& Call) {
    ShowScreenFile(Call.Line, Board.FinalScreen);
}
