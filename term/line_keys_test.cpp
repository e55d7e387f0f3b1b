#include "term/line_keys.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// The bytes decoded from a fresh state: a character stands for itself, "<"
// for an erase, "|" for the end of the line; what the line does not take
// leaves nothing.
enum class Side { Caller, Local };
std::string Decode(const std::string& Bytes, LineKeyState& State, Side From = Side::Caller) {
    State = LineKeyState::Plain;
    std::string Out;
    for (char Ch : Bytes) {
        std::uint8_t Byte = static_cast<std::uint8_t>(Ch);
        switch (From == Side::Caller ? LineKeyDecode(State, Byte)
                                     : LineKeyDecodeLocal(State, Byte)) {
        case LineKey::None:
            break;
        case LineKey::Char:
            Out += Ch;
            break;
        case LineKey::Erase:
            Out += '<';
            break;
        case LineKey::Enter:
            Out += '|';
            break;
        }
    }
    return Out;
}

TEST(LineKeyDecode, Table) {
    struct Case {
        const char* What;
        std::string Bytes;
        std::string Line;
        LineKeyState After = LineKeyState::Plain;
    };
    // The case with the zero byte gives its length, 7, since a string built from the literal alone
    // would stop after two bytes. In ESC [ 1 5 ~ x the digits are parameters and ~ is the final
    // byte, so only x is typed.
    const Case Cases[] = {
        {"printable characters", "Leeds 42~", "Leeds 42~"},
        {"BS and DEL erase alike", "ab\b\x7f", "ab<<"},
        {"CR", "a\rb", "a|b"},
        {"other control bytes, and 128 up", std::string("\t\n\0\x01\x80\xe9\xff", 7), ""},
        {"cursor left", "Leed\x1b[Ds", "Leeds"},
        {"cursor keys with a modifier", "a\x1b[1;5Cb\x1b[1;2Ac", "abc"},
        {"Delete, PgUp, F5", "\x1b[3~\x1b[5~\x1b[15~x", "x"},
        {"private parameters", "\x1b[?25hx", "x"},
        {"an intermediate byte", "\x1b[2 qx", "x"},
        {"ESC O keys", "\x1bOA\x1bOPx\x1bOMy", "xy"},
        {"ESC ESC: the first dropped", "\x1b\x1b[Ax", "x"},
        {"a lone ESC before a letter is dropped", "\x1bxy", "xy"},
        {"a lone ESC before CR", "ab\x1b\r", "ab|"},
        {"a lone ESC before DEL", "ab\x1b\x7f", "ab<"},
        {"CR inside a sequence ends it and the line", "ab\x1b[1\r", "ab|"},
        {"DEL inside a sequence ends it and erases", "ab\x1b[\x7f", "ab<"},
        {"ESC inside a sequence begins another", "\x1b[1\x1b[Dx", "x"},
        {"a byte from 128 up ends a sequence", "\x1b[\xe9[D", "[D"},
        {"a parameter after an intermediate ends it", "\x1b[ 1x", "1x"},
        {"CR after ESC O", "\x1bO\r", "|"},
        {"a lone ESC at the end waits", "ab\x1b", "ab", LineKeyState::Escape},
        {"an unfinished sequence at the end waits", "ab\x1b[1;", "ab", LineKeyState::Csi},
        {"ESC O at the end waits", "\x1bO", "", LineKeyState::Ss3},
    };
    for (const Case& C : Cases) {
        LineKeyState State = LineKeyState::Plain;
        EXPECT_EQ(Decode(C.Bytes, State), C.Line) << C.What;
        // An open sequence leaves no text, so "ab" and "ab" followed by ESC differ only here.
        EXPECT_EQ(State, C.After) << C.What;
    }
}

// The local keyboard's cursor and function keys come as 0 and a scan code
// that is a printable byte (Left "K", Up "H", F1 ";", Home "G"): none of it
// goes into the answer. A caller's 0 is no key.
TEST(LineKeys, TheLocalKeyboardsKeysWithoutACharacterAreSwallowed) {
    const std::string Keys("N\0Ke\0Hw\0;t\0G\0S\r", 15);
    LineKeyState State;
    EXPECT_EQ(Decode(Keys, State, Side::Local), "Newt|");
    EXPECT_EQ(Decode(std::string("ab\0", 3), State, Side::Local), "ab");
    EXPECT_EQ(State, LineKeyState::ScanCode);
    // Its escape sequences are still swallowed, and BS still erases.
    EXPECT_EQ(Decode("x\x1b[Dy\b", State, Side::Local), "xy<");
    EXPECT_EQ(Decode(Keys, State, Side::Caller), "NKeHw;tGS|");
}

} // namespace
