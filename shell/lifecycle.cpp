#include "shell/lifecycle.h"

#include "config/chain_file.h"
#include "platform/os/console.h"
#include "platform/os/delay.h"
#include "platform/os/exit_chain.h"
#include "platform/os/files.h"
#include "platform/os/keyboard.h"
#include "platform/os/signals.h"
#include "platform/os/text_file.h"
#include "serial/port.h"
#include "store/activity_log.h"
#include "store/board_lock.h"
#include "term/door_output.h"
#include "term/input.h"

std::string CallerName;
std::uint16_t PortNumber = 0;

namespace {

const Board* CallBoard = nullptr;

// Voting opens the port under the lock and tells the sysop so on the
// console; its purges run whether or not a carrier was found.
void OpenVotingPort(const Board& Board) {
    std::uint16_t Result = 0;
    BoardLock Lock(Board);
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
void ShowScreenFile(const std::string& Path) {
    TextFile File = TextOpen(Path, TextLineEnds::Cr);
    if (TextEof(File)) {
        DoorWrite(std::string(1, TextReadChar(File)));
    }
    while (!TextEof(File)) {
        DoorWrite(TextReadRun(File));
    }
}

} // namespace

void BeginDoorCall() {
    KeyboardStart();
    SignalsHoldEnd();
}

void StartDoor(char Mode, const Board& Board) {
    UseCallBoard(Board);
    {
        // The run's first lock: a journal left behind is finished here.
        BoardLock Lock(Board);
        ReadChainFile(Board.DropDir, CallerInfo);
    }
    PortNumber = CallerInfo.ComPort;
    CallerName = CallerInfo.UserName.substr(0, CallerNameMax);
    if (Mode == 'N') {
        // The whole name, written before the port is opened.
        WriteLog(Board, CutText(CallerInfo.UserName + " APPLIED"));
    }
    if (CallerInfo.Baud > 0) {
        if (Mode == 'V') {
            OpenVotingPort(Board);
        } else {
            OpenQuietPort();
            if (Mode == 'C') {
                CreateInUseFlag(Board);
            }
        }
    } else {
        RemoteActive = false;
    }
    if (Mode == 'V' || Mode == 'N') {
        CreateInUseFlag(Board);
    }
}

void UseCallBoard(const Board& Board) {
    CallBoard = &Board;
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

void ShowIntro(const Board& Board) {
    // Bright white on black: the console's background is not known here.
    SetConsoleColour(15, 0);
    ShowScreenFile(Board.IntroScreen);
}

void ShowFinal(const Board& Board) {
    ShowScreenFile(Board.FinalScreen);
}

void CheckCarrier() {
    // A local call's caller is the sysop's terminal: its hang-up is his.
    const bool LocalHangUp = !RemoteActive && KeyboardHungUp();
    if (PortCarrier() != RemoteActive || LocalHangUp) {
        ConsoleWriteLine("Carrier Lost");
        WriteLog(*CallBoard, CallerName + " DROPPED CARRIER");
        ExitDoor(*CallBoard);
    }
    // The BBS ended the call.
    if (SignalsEndPending() != 0) {
        ExitDoor(*CallBoard);
    }
}

void ExitDoor(const Board& Board) {
    SetCursorShape('C', 'S');
    ConsoleWriteLine("");
    PortClose();
    DeleteInUseFlag(Board);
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

void FinishDoor(const Board& Board) {
    ShowFinal(Board);
    DoorWrite(CreditFirstHalf);
    DoorWrite(CreditSecondHalf);
    PauseForKey(true);
    ExitDoor(Board);
}
