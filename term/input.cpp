#include "term/input.h"

#include <cassert>

#include "config/prompt_file.h"
#include "platform/os/ascii_case.h"
#include "platform/os/cursor.h"
#include "platform/os/idle.h"
#include "platform/os/keyboard.h"
#include "serial/port.h"
#include "shell/lifecycle.h"
#include "store/node_lock.h"
#include "term/door_output.h"
#include "term/line_keys.h"

namespace {

constexpr std::uint8_t KeyBackspace = 8;
constexpr std::uint8_t KeyReturn = 13;

// Throws away what waits on both sides: the port first, as every wait begins.
void DropInputBefore() {
    if (RemoteActive) {
        PortPurgeInput();
    }
    while (LocalKeyPressed()) {
        LocalReadKey();
    }
}

// Throws away what is left on both sides: the keyboard first, as every wait ends.
void DropInputAfter() {
    while (LocalKeyPressed()) {
        LocalReadKey();
    }
    if (RemoteActive) {
        PortPurgeInput();
    }
}

enum class InputSide { None, Caller, Local };

struct InputByte {
    InputSide Side = InputSide::None;
    std::uint8_t Byte = 0;
};

// One pass of a wait: the carrier watch, then a byte from the port, or else a
// local key. A pass that finds nothing on either side idles until input may
// be there, and answers no side.
InputByte PollInputSide() {
    // Another node must never wait for the lock while this caller thinks.
    assert(!NodeLockHeld());
    CheckCarrier();
    if (RemoteActive && !PortInputEmpty()) {
        return {InputSide::Caller, PortReceive()};
    }
    if (LocalKeyPressed()) {
        return {InputSide::Local, LocalReadKey()};
    }
    IdleUntilInput();
    return {};
}

// The byte of a pass, 0 when nothing came - which a received zero byte also
// gives.
std::uint8_t PollInput() {
    return PollInputSide().Byte;
}

bool IsPrintable(std::uint8_t Ch) {
    return Ch >= 32 && Ch <= 126;
}

} // namespace

void ReadLine(std::string& Line) {
    Line.clear();
    DropInputBefore();
    // Each side's escape sequences are its own: a key the sysop presses
    // never lands inside one the caller's terminal is sending.
    LineKeyState CallerKeys = LineKeyState::Plain;
    LineKeyState LocalKeys = LineKeyState::Plain;
    for (;;) {
        InputByte In = PollInputSide();
        if (In.Side == InputSide::None) {
            continue;
        }
        LineKeyState& Keys = In.Side == InputSide::Caller ? CallerKeys : LocalKeys;
        LineKey Key = LineKeyDecode(Keys, In.Byte);
        if (Key == LineKey::Char) {
            if (Line.size() < TextMax) {
                Line += static_cast<char>(In.Byte);
                DoorWrite(std::string(1, static_cast<char>(In.Byte)));
            }
        } else if (Key == LineKey::Erase) {
            if (!Line.empty()) {
                Line.pop_back();
                // Left, blank, left: three writes, as the caller's terminal expects.
                DoorWrite("\x1b[1D");
                DoorWrite(" ");
                DoorWrite("\x1b[1D");
            }
        } else if (Key == LineKey::Enter) {
            break;
        }
    }
    DropInputAfter();
}

void GetKey(std::uint8_t& Key) {
    DropInputBefore();
    std::uint8_t Ch = 0;
    do {
        Ch = PollInput();
    } while (!IsPrintable(Ch) && Ch != KeyBackspace && Ch != KeyReturn);
    Key = Ch;
    DropInputAfter();
}

void PauseForKey(bool ShowPrompt) {
    // Everything written so far leaves the port before the prompt; with no
    // port open the answer is yes at once.
    while (!PortOutputDrained()) {
        IdleWhileDraining();
    }
    DropInputBefore();
    if (ShowPrompt) {
        DoorWrite(CutText("\r\n\r\n" + PausePrompt));
    } else {
        DoorWrite("\x1b[0;30m");
    }
    // The key that ends the pause is left waiting here and thrown away below.
    assert(!NodeLockHeld());
    for (;;) {
        CheckCarrier();
        if ((RemoteActive && !PortInputEmpty()) || LocalKeyPressed()) {
            break;
        }
        IdleUntilInput();
    }
    DropInputAfter();
}

void SetCursorShape(char Adapter, char Shape) {
    const std::uint8_t Base = AsciiUpper(Adapter) == 'M' ? 6 : 0;
    switch (AsciiUpper(Shape)) {
    case 'O':
        SetCursorType(0x20, 0x20);
        break;
    case 'B':
        SetCursorType(0, static_cast<std::uint8_t>(Base + 7));
        break;
    case 'S':
        SetCursorType(static_cast<std::uint8_t>(Base + 6), static_cast<std::uint8_t>(Base + 7));
        break;
    default:
        // No other shape is used; the cursor stays as it is.
        break;
    }
}
