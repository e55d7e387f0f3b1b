/*
 * Decodes typed bytes one at a time: the reader owns the state, passes it back with each byte, and
 * is told what that byte does to its line. LineKeyDecode consumes bytes that continue or finish a
 * sequence and hands the others to Plain, which judges them afresh. The local variant catches a
 * leading 0, then shares the same machine.
 */
#include "term/line_keys.h"

namespace {

constexpr std::uint8_t Esc = 27;
constexpr std::uint8_t Backspace = 8;
constexpr std::uint8_t Return = 13;
constexpr std::uint8_t Delete = 127;

bool IsParameter(std::uint8_t Byte) {
    return Byte >= 0x30 && Byte <= 0x3F;
}

bool IsIntermediate(std::uint8_t Byte) {
    return Byte >= 0x20 && Byte <= 0x2F;
}

bool IsFinal(std::uint8_t Byte) {
    return Byte >= 0x40 && Byte <= 0x7E;
}

LineKey Plain(LineKeyState& State, std::uint8_t Byte) {
    // Reset first, so a byte that breaks off a sequence leaves nothing half read; an ESC there
    // begins a new one.
    State = LineKeyState::Plain;
    if (Byte == Esc) {
        State = LineKeyState::Escape;
        return LineKey::None;
    }
    if (Byte == Backspace || Byte == Delete) {
        return LineKey::Erase;
    }
    if (Byte == Return) {
        return LineKey::Enter;
    }
    return Byte >= 32 && Byte <= 126 ? LineKey::Char : LineKey::None;
}

// The sequence is over: its last byte is swallowed with it.
LineKey Swallowed(LineKeyState& State) {
    State = LineKeyState::Plain;
    return LineKey::None;
}

} // namespace

LineKey LineKeyDecode(LineKeyState& State, std::uint8_t Byte) {
    switch (State) {
    case LineKeyState::Plain:
        break;
    case LineKeyState::Escape:
        if (Byte == '[') {
            State = LineKeyState::Csi;
            return LineKey::None;
        }
        if (Byte == 'O') {
            State = LineKeyState::Ss3;
            return LineKey::None;
        }
        break;
    case LineKeyState::Csi:
        if (IsParameter(Byte)) {
            return LineKey::None;
        }
        // ESC [ 1 5 ~ stays above for 1 and 5, and the ~ (7Eh) falls through to end it.
        [[fallthrough]];
    case LineKeyState::CsiIntermediate:
        // After an intermediate byte, a digit no longer continues the sequence: it reaches Plain
        // and is typed.
        if (IsIntermediate(Byte)) {
            State = LineKeyState::CsiIntermediate;
            return LineKey::None;
        }
        if (IsFinal(Byte)) {
            return Swallowed(State);
        }
        break;
    case LineKeyState::Ss3:
        if (Byte >= 0x20 && Byte <= 0x7E) {
            return Swallowed(State);
        }
        break;
    case LineKeyState::ScanCode:
        return Swallowed(State);
    }
    return Plain(State, Byte);
}

LineKey LineKeyDecodeLocal(LineKeyState& State, std::uint8_t Byte) {
    // 0 then 72 gives None twice, though 72 alone types H.
    if (State == LineKeyState::Plain && Byte == 0) {
        State = LineKeyState::ScanCode;
        return LineKey::None;
    }
    return LineKeyDecode(State, Byte);
}
