#include "term/input.h"

#include "platform/os/ascii_case.h"
#include "platform/os/cursor.h"
#include "platform/os/idle.h"
#include "platform/os/keyboard.h"
#include "platform/os/signals.h"
#include "serial/port.h"
#include "term/line_keys.h"

namespace {

constexpr std::uint8_t KeyBackspace = 8;
constexpr std::uint8_t KeyReturn = 13;

// Throws away what waits on both sides: the port first, as every wait begins.
void DropInputBefore(const DoorLine& Door) {
    if (Door.RemoteActive) {
        PortPurgeInput();
    }
    while (LocalKeyPressed()) {
        LocalReadKey();
    }
}

// Throws away what is left on both sides: the keyboard first, as every wait ends.
void DropInputAfter(const DoorLine& Door) {
    while (LocalKeyPressed()) {
        LocalReadKey();
    }
    if (Door.RemoteActive) {
        PortPurgeInput();
    }
}

enum class InputSide { None, Caller, Local };

struct InputByte {
    InputSide Side = InputSide::None;
    std::uint8_t Byte = 0;
    WaitEnd End = WaitEnd::Input; // or what the watch or the timer found instead
    bool Shown = false;           // the timer wrote to the screens in this pass
};

// One pass of a wait: the line's watch, then a byte from the port, or else a
// local key, then the timer. A pass that finds nothing on either side idles
// until input may be there, and answers no side.
InputByte PollInputSide(const DoorLine& Door, WaitTimer& Timer) {
    if (WaitEnd Watched = WatchLine(Door); Watched != WaitEnd::Input) {
        return {InputSide::None, 0, Watched};
    }
    InputByte In;
    if (Door.RemoteActive && !PortInputEmpty()) {
        In = {InputSide::Caller, PortReceive()};
    } else if (LocalKeyPressed()) {
        In = {InputSide::Local, LocalReadKey()};
    }
    switch (Timer.Pass(In.Side != InputSide::None)) {
    case TimerTurn::Wait:
        break;
    case TimerTurn::Shown:
        In.Shown = true;
        break;
    case TimerTurn::End:
        return {InputSide::None, 0, WaitEnd::TimeUp};
    }
    if (In.Side == InputSide::None) {
        IdleUntilInput();
    }
    return In;
}

class QuietTimer final : public WaitTimer {
  public:
    TimerTurn Pass(bool) override { return TimerTurn::Wait; }
};

bool IsPrintable(std::uint8_t Ch) {
    return Ch >= 32 && Ch <= 126;
}

} // namespace

WaitTimer& NoWaitTimer() {
    static QuietTimer Quiet;
    return Quiet;
}

WaitEnd WatchLine(const DoorLine& Door) {
    // A local call's caller is the sysop's terminal: its hang-up is his.
    const bool LocalHangUp = !Door.RemoteActive && KeyboardHungUp();
    if (PortCarrier() != Door.RemoteActive || LocalHangUp) {
        return WaitEnd::CarrierLost;
    }
    // The BBS ended the call.
    if (SignalsEndPending() != 0) {
        return WaitEnd::StopAsked;
    }
    return WaitEnd::Input;
}

WaitEnd ReadLine(const DoorLine& Door, std::string& Line, WaitTimer& Timer,
                 std::string_view Again) {
    Line.clear();
    DropInputBefore(Door);
    // Each side's escape sequences are its own: a key the sysop presses
    // never lands inside one the caller's terminal is sending.
    LineKeyState CallerKeys = LineKeyState::Plain;
    LineKeyState LocalKeys = LineKeyState::Plain;
    for (;;) {
        InputByte In = PollInputSide(Door, Timer);
        if (In.End != WaitEnd::Input) {
            return In.End;
        }
        if (In.Shown) {
            // The caller goes on typing below the timer's line.
            if (!Again.empty()) {
                DoorWrite(Door, Again);
            }
            DoorWrite(Door, Line);
        }
        if (In.Side == InputSide::None) {
            continue;
        }
        // The local keyboard gives a cursor or function key as 0 and its
        // scan code, the caller's terminal as an escape sequence.
        LineKey Key = In.Side == InputSide::Caller ? LineKeyDecode(CallerKeys, In.Byte)
                                                   : LineKeyDecodeLocal(LocalKeys, In.Byte);
        if (Key == LineKey::Char) {
            if (Line.size() < TextMax) {
                Line += static_cast<char>(In.Byte);
                DoorWrite(Door, std::string(1, static_cast<char>(In.Byte)));
            }
        } else if (Key == LineKey::Erase) {
            if (!Line.empty()) {
                Line.pop_back();
                // Left, blank, left: three writes, as the caller's terminal expects.
                DoorWrite(Door, "\x1b[1D");
                DoorWrite(Door, " ");
                DoorWrite(Door, "\x1b[1D");
            }
        } else if (Key == LineKey::Enter) {
            break;
        }
    }
    DropInputAfter(Door);
    return WaitEnd::Input;
}

WaitEnd GetKey(const DoorLine& Door, std::uint8_t& Key, WaitTimer& Timer, std::string_view Again) {
    DropInputBefore(Door);
    // A pass that finds nothing gives 0, which a received zero byte also
    // gives.
    InputByte In;
    do {
        In = PollInputSide(Door, Timer);
        if (In.End != WaitEnd::Input) {
            return In.End;
        }
        if (In.Shown && !Again.empty()) {
            DoorWrite(Door, Again);
        }
    } while (!IsPrintable(In.Byte) && In.Byte != KeyBackspace && In.Byte != KeyReturn);
    Key = In.Byte;
    DropInputAfter(Door);
    return WaitEnd::Input;
}

WaitEnd PauseForKey(const DoorLine& Door, PauseShows Shows, std::string_view Prompt,
                    WaitTimer& Timer) {
    // Everything written so far leaves the port before the prompt; with no
    // port open the answer is yes at once. A caller who takes no more bytes
    // holds the pause no longer than an idle one: the timer counts from here,
    // and the line is watched as in every pass.
    for (int Pass = 0; !PortOutputDrained(); ++Pass) {
        if (WaitEnd Watched = WatchLine(Door); Watched != WaitEnd::Input) {
            return Watched;
        }
        if (Timer.Pass(false) == TimerTurn::End) {
            return WaitEnd::TimeUp;
        }
        IdleWhileDraining(Pass);
    }
    DropInputBefore(Door);
    const std::string Lead = "\r\n\r\n";
    const std::string Shown =
        Shows == PauseShows::Prompt ? CutText(Lead + std::string(Prompt)) : "\x1b[0;30m";
    DoorWrite(Door, Shown);
    // The key that ends the pause is left waiting here and thrown away below.
    for (;;) {
        if (WaitEnd Watched = WatchLine(Door); Watched != WaitEnd::Input) {
            return Watched;
        }
        const bool Came = (Door.RemoteActive && !PortInputEmpty()) || LocalKeyPressed();
        const TimerTurn Turn = Timer.Pass(Came);
        if (Turn == TimerTurn::End) {
            return WaitEnd::TimeUp;
        }
        if (Came) {
            break;
        }
        if (Turn == TimerTurn::Shown) {
            // The prompt again below the timer's line, without its blank lines.
            DoorWrite(Door, Shows == PauseShows::Prompt ? Shown.substr(Lead.size()) : Shown);
        }
        IdleUntilInput();
    }
    DropInputAfter(Door);
    return WaitEnd::Input;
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
