#pragma once
// Turns the bytes a terminal sends for its keys into the PC's key bytes: a key
// without a character code (cursor keys, Home, End, PgUp, PgDn, Ins, Del,
// F1-F12) becomes 0 followed by its scan code; the terminal's erase key
// becomes BS (8), as the PC's Backspace key gives; every other byte passes
// as it is. An ESC is held until the bytes after it show whether it begins a
// key's sequence; when nothing follows in time it is delivered as ESC.
#include <cstddef>
#include <cstdint>
#include <string>

enum : std::uint8_t {
    ScanF1 = 59, // F1 to F10 are 59 to 68
    ScanHome = 71,
    ScanUp = 72,
    ScanPgUp = 73,
    ScanLeft = 75,
    ScanRight = 77,
    ScanEnd = 79,
    ScanDown = 80,
    ScanPgDn = 81,
    ScanIns = 82,
    ScanDel = 83,
    ScanF11 = 133,
    ScanF12 = 134,
    ScanShiftTab = 15,
};

inline constexpr std::size_t KeyboardHeldMax = 16;

struct KeyboardDecoder {
    std::uint8_t Held[KeyboardHeldMax] = {};
    std::size_t HeldLength = 0;
    // The byte the terminal's Backspace key sends (its erase character); 0: none.
    std::uint8_t EraseChar = 0;
};

// One byte from the terminal; the key bytes it completes are appended to Keys.
void KeyboardDecodeByte(KeyboardDecoder& Decoder, std::uint8_t Byte, std::string& Keys);
// Nothing more arrived in time: a held ESC, and whatever followed it, are
// delivered as typed.
void KeyboardDecodeTimeout(KeyboardDecoder& Decoder, std::string& Keys);
// An ESC sequence has begun and is not finished yet.
inline bool KeyboardDecodeHolding(const KeyboardDecoder& Decoder) {
    return Decoder.HeldLength > 0;
}
