#pragma once
// Input from both sides at once - the caller through the port while
// RemoteActive, the sysop at the local keyboard - and the local cursor shape.
// Every wait calls CheckCarrier on each pass, asks the port before the
// keyboard, and throws away input typed before and left over after the call.
#include <cstdint>
#include <string>

// Reads one line with echo until CR. BS or DEL removes the last character; a
// cursor or function key's escape sequence is swallowed (term/line_keys.h);
// other control bytes and bytes from 128 up are ignored. The line never holds
// more than 255 characters: further printable characters are ignored
// unechoed.
void ReadLine(std::string& Line);

// Waits for BS, CR or a printable character (32..126) and stores it unechoed,
// in the case in which it was typed.
void GetKey(std::uint8_t& Key);

// Waits until the port's output has left, shows CR LF CR LF and the pause
// prompt (or only resets the colour when ShowPrompt is false) and waits for
// any key on either side; the key is thrown away.
void PauseForKey(bool ShowPrompt);

// Sets the local cursor: Adapter "M" (monochrome) or anything else (colour),
// Shape "O" (hidden), "B" (block) or "S" (standard); lower case works too.
// Nothing is sent to the caller.
void SetCursorShape(char Adapter, char Shape);
