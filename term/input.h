#pragma once
// Input from both sides at once - the caller through the port while
// RemoteActive, the sysop at the local keyboard - and the local cursor shape.
// Every wait watches the line on each pass, asks the port before the
// keyboard, asks its timer, and throws away input typed before and left over
// after the call. A wait says what it came to; what that means for the call
// is the caller's to decide.
#include <cstdint>
#include <string>
#include <string_view>

#include "term/door_output.h"

// What a wait for input came to. The watch of every pass finds the two last.
enum class WaitEnd {
    Input,       // what was waited for arrived (the watch alone: nothing to tell)
    CarrierLost, // the carrier differs from what RemoteActive says, or the
                 // terminal of a local call hung up
    StopAsked,   // an ending signal was held for the call's next wait
    TimeUp,      // the wait's timer ended it (WaitTimer)
};

// What a wait's timer says on a pass.
enum class TimerTurn {
    Wait,  // the wait goes on
    Shown, // the timer wrote a line of its own to both screens: the wait shows
           // again what it had shown of its own (the line typed so far, the
           // pause prompt)
    End,   // the wait ends: WaitEnd::TimeUp
};

// The clock over a wait, kept by the floor that waits. Asked on every pass,
// after the line's watch and the look for input; Came says whether a byte
// arrived in that pass, from either side, taken or not.
class WaitTimer {
  public:
    virtual TimerTurn Pass(bool Came) = 0;

  protected:
    ~WaitTimer() = default;
};
// A timer that never says anything.
WaitTimer& NoWaitTimer();

// One look at the line as every pass of a wait makes it.
WaitEnd WatchLine(const DoorLine& Door);

// Reads one line with echo until CR. BS or DEL removes the last character; a
// cursor or function key's escape sequence is swallowed (term/line_keys.h);
// other control bytes and bytes from 128 up are ignored. The line never holds
// more than 255 characters: further printable characters are ignored
// unechoed. When the timer writes a line of its own, Again and the line
// typed so far are drawn below it.
[[nodiscard]] WaitEnd ReadLine(const DoorLine& Door, std::string& Line,
                               WaitTimer& Timer = NoWaitTimer(), std::string_view Again = {});

// Waits for BS, CR or a printable character (32..126) and stores it unechoed,
// in the case in which it was typed. When the timer writes a line of its
// own, Again is drawn below it.
[[nodiscard]] WaitEnd GetKey(const DoorLine& Door, std::uint8_t& Key,
                             WaitTimer& Timer = NoWaitTimer(), std::string_view Again = {});

// What a pause shows before it waits: CR LF CR LF and the pause prompt, or
// only the colour reset.
enum class PauseShows { Prompt, ColourOnly };

// Waits until the port's output has left, shows what Shows says (Prompt
// being the host's pause prompt) and waits for any key on either side; the
// key is thrown away.
[[nodiscard]] WaitEnd PauseForKey(const DoorLine& Door, PauseShows Shows, std::string_view Prompt,
                                  WaitTimer& Timer = NoWaitTimer());

// Sets the local cursor: Adapter "M" (monochrome) or anything else (colour),
// Shape "O" (hidden), "B" (block) or "S" (standard); lower case works too.
// Nothing is sent to the caller.
void SetCursorShape(char Adapter, char Shape);
