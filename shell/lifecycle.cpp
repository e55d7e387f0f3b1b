#include "shell/lifecycle.h"

#include "config/chain_file.h"
#include "config/config.h"
#include "platform/os/console.h"
#include "platform/os/delay.h"
#include "platform/os/exit_chain.h"
#include "platform/os/files.h"
#include "platform/os/keyboard.h"
#include "platform/os/signals.h"
#include "platform/os/text_file.h"
#include "serial/port.h"
#include "store/activity_log.h"
#include "store/critical.h"
#include "term/door_output.h"
#include "term/input.h"

std::string CallerName;
std::uint16_t PortNumber = 0;

namespace {

constexpr std::string_view InUseFlagName = "INUSE.FLG";

// Voting opens the port inside a critical section and tells the sysop so on
// the console; its purges run whether or not a carrier was found.
void OpenVotingPort() {
    std::uint16_t Result = 0;
    CriticalSection Section;
    ConsoleWriteLine("Installing Fossil");
    PortOpen(PortNumber, Result, true);
    ConsoleWriteLine("Fossil Installed");
    RemoteActive = PortCarrier();
    PortPurgeInput();
    PortPurgeOutput();
}

// The application and the callback check open the port without a word and
// purge only a line that has a carrier.
void OpenQuietPort() {
    std::uint16_t Result = 0;
    PortOpen(PortNumber, Result, true);
    RemoteActive = PortCarrier();
    if (RemoteActive) {
        PortPurgeInput();
        PortPurgeOutput();
    }
}

// A screen file shown unchanged, up to its end or a Ctrl-Z: escape
// sequences reach both terminals as they stand. The characters go out in
// runs; an empty file still shows one, the Ctrl-Z its end reads as.
void ShowScreenFile(std::string_view Name) {
    TextFile File = TextOpen(DoorConfig.DataDir + std::string(Name), TextLineEnds::Cr);
    if (TextEof(File)) {
        DoorWrite(std::string(1, TextReadChar(File)));
    }
    while (!TextEof(File)) {
        DoorWrite(TextReadRun(File));
    }
}

} // namespace

void StartDoor(char Mode) {
    // Keys typed from here on are the door's, not the terminal's: no echo
    // during the file passes, no Ctrl-C that kills the door mid-write.
    KeyboardStart();
    SignalsHoldEnd();
    LoadConfig(DoorConfig);
    LogRecordStops(DoorConfig.DataDir);
    ReadChainFile(DoorConfig.DropDir, CallerInfo);
    PortNumber = CallerInfo.ComPort;
    CallerName = CallerInfo.UserName.substr(0, CallerNameMax);
    if (Mode == 'N') {
        // The whole name, written before the port is opened.
        WriteLog(CutText(CallerInfo.UserName + " APPLIED"));
    }
    if (CallerInfo.Baud > 0) {
        if (Mode == 'V') {
            OpenVotingPort();
        } else {
            OpenQuietPort();
            if (Mode == 'C') {
                CreateInUseFlag();
            }
        }
    } else {
        RemoteActive = false;
    }
    if (Mode == 'V' || Mode == 'N') {
        CreateInUseFlag();
    }
}

void CreateInUseFlag() {
    CriticalSection Section;
    const std::string Path = DoorConfig.DataDir + std::string(InUseFlagName);
    if (!FileIsRegular(Path)) {
        PlatformFile Flag = FileCreate(Path);
        FileClose(Flag);
    }
}

void DeleteInUseFlag() {
    CriticalSection Section;
    const std::string Path = DoorConfig.DataDir + std::string(InUseFlagName);
    if (FileIsRegular(Path)) {
        PlatformFile Flag = FileCreate(Path);
        FileClose(Flag);
        FileErase(Path);
    }
}

void ShowIntro() {
    // Bright white on black: the console's background is not known here.
    SetConsoleColour(15, 0);
    ShowScreenFile("NUVINTRO.ANS");
}

void ShowFinal() {
    ShowScreenFile("NUVFINAL.ANS");
}

void CheckCarrier() {
    // A local call's caller is the sysop's terminal: its hang-up is his.
    const bool LocalHangUp = !RemoteActive && KeyboardHungUp();
    if (PortCarrier() != RemoteActive || LocalHangUp) {
        ConsoleWriteLine("Carrier Lost");
        WriteLog(CallerName + " DROPPED CARRIER");
        ExitDoor();
    }
    // The BBS ended the call.
    if (SignalsEndPending() != 0) {
        ExitDoor();
    }
}

void ExitDoor() {
    SetCursorShape('C', 'S');
    ConsoleWriteLine("");
    PortClose();
    DeleteInUseFlag();
    Halt(1);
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

void EndHungUpCall() {
    SetCursorShape('C', 'S');
    PortClose();
    Halt(1);
}

void FinishDoor() {
    ShowFinal();
    DoorWrite(CreditFirstHalf);
    DoorWrite(CreditSecondHalf);
    PauseForKey(true);
    ExitDoor();
}
