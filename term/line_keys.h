#pragma once
// What the bytes typed into a line mean to ReadLine. Most terminals and
// telnet clients send DEL (127) for Backspace, so DEL erases as BS does. A
// cursor or function key sends an escape sequence - ESC "[", parameter
// bytes 30h-3Fh, intermediate bytes 20h-2Fh and one final byte 40h-7Eh, or
// ESC "O" and one byte - which is no part of the answer and is swallowed
// whole. A byte that cannot go on a sequence (a control byte, DEL, 80h and
// up) ends it and counts as itself, so a CR always ends the line; a lone ESC
// before an ordinary byte is dropped and the byte typed. The state is the
// reader's, one per side, for one line.
#include <cstdint>

// How far an escape sequence has come.
enum class LineKeyState : std::uint8_t {
    Plain,           // none begun
    Escape,          // ESC
    Csi,             // ESC "[" and any parameter bytes
    CsiIntermediate, // ... and intermediate bytes
    Ss3,             // ESC "O"
    ScanCode,        // the local keyboard's 0 of a key without a character
};

// What a byte does to the line.
enum class LineKey : std::uint8_t {
    None,  // nothing: a byte the line does not take, or part of a sequence
    Char,  // the byte is a printable character (32..126) for the line
    Erase, // BS or DEL: the last character goes
    Enter, // CR: the line is done
};

LineKey LineKeyDecode(LineKeyState& State, std::uint8_t Byte);
// The same for a byte of the local keyboard, which gives a cursor or
// function key as the PC does: 0 and the key's scan code, both swallowed
// (the scan code is no letter of the answer, whatever byte it is).
LineKey LineKeyDecodeLocal(LineKeyState& State, std::uint8_t Byte);
