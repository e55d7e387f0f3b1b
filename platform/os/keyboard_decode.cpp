#include "platform/os/keyboard_decode.h"

namespace {

constexpr std::uint8_t Esc = 27;
constexpr std::uint8_t Backspace = 8;

void PutScan(std::string& Keys, std::uint8_t Scan) {
    Keys += '\0';
    Keys += static_cast<char>(Scan);
}

// The scan code for a final letter that names the key by itself: after
// ESC [ (possibly with a modifier, ESC [ 1 ; 5 A) or after ESC O.
std::uint8_t ScanOfLetter(std::uint8_t Final) {
    switch (Final) {
    case 'A':
        return ScanUp;
    case 'B':
        return ScanDown;
    case 'C':
        return ScanRight;
    case 'D':
        return ScanLeft;
    case 'H':
        return ScanHome;
    case 'F':
        return ScanEnd;
    case 'P':
    case 'Q':
    case 'R':
    case 'S':
        return static_cast<std::uint8_t>(ScanF1 + (Final - 'P'));
    case 'Z':
        return ScanShiftTab;
    default:
        return 0;
    }
}

// The scan code for ESC [ Number ~.
std::uint8_t ScanOfNumber(unsigned Number) {
    switch (Number) {
    case 1:
    case 7:
        return ScanHome;
    case 2:
        return ScanIns;
    case 3:
        return ScanDel;
    case 4:
    case 8:
        return ScanEnd;
    case 5:
        return ScanPgUp;
    case 6:
        return ScanPgDn;
    case 11:
    case 12:
    case 13:
    case 14:
    case 15:
        return static_cast<std::uint8_t>(ScanF1 + (Number - 11)); // F1-F5
    case 17:
    case 18:
    case 19:
    case 20:
    case 21:
        return static_cast<std::uint8_t>(ScanF1 + 5 + (Number - 17)); // F6-F10
    case 23:
        return ScanF11;
    case 24:
        return ScanF12;
    default:
        return 0;
    }
}

void PutPlain(KeyboardDecoder& Decoder, std::uint8_t Byte, std::string& Keys) {
    if (Decoder.EraseChar != 0 && Byte == Decoder.EraseChar) {
        Byte = Backspace;
    }
    Keys += static_cast<char>(Byte);
}

// Delivers the held bytes as typed.
void Release(KeyboardDecoder& Decoder, std::string& Keys) {
    Keys += static_cast<char>(Esc);
    for (std::size_t I = 1; I < Decoder.HeldLength; ++I) {
        PutPlain(Decoder, Decoder.Held[I], Keys);
    }
    Decoder.HeldLength = 0;
}

// A complete sequence: its key, or nothing for a key the PC has no code for.
void Finish(KeyboardDecoder& Decoder, std::uint8_t Scan, std::string& Keys) {
    Decoder.HeldLength = 0;
    if (Scan != 0) {
        PutScan(Keys, Scan);
    }
}

// The first number of a CSI's parameters (ESC [ 15 ; 2 ~ gives 15).
unsigned FirstNumber(const KeyboardDecoder& Decoder) {
    unsigned Number = 0;
    for (std::size_t I = 2; I < Decoder.HeldLength; ++I) {
        std::uint8_t Ch = Decoder.Held[I];
        if (Ch < '0' || Ch > '9') {
            break;
        }
        Number = Number * 10 + (Ch - '0');
        if (Number > 1000) {
            break;
        }
    }
    return Number;
}

} // namespace

void KeyboardDecodeByte(KeyboardDecoder& Decoder, std::uint8_t Byte, std::string& Keys) {
    if (Decoder.HeldLength == 0) {
        if (Byte == Esc) {
            Decoder.Held[Decoder.HeldLength++] = Byte;
        } else {
            PutPlain(Decoder, Byte, Keys);
        }
        return;
    }
    if (Decoder.HeldLength == 1) {
        if (Byte == '[' || Byte == 'O') {
            Decoder.Held[Decoder.HeldLength++] = Byte;
            return;
        }
        // ESC and another key (or ESC again): the ESC stands alone.
        Release(Decoder, Keys);
        KeyboardDecodeByte(Decoder, Byte, Keys);
        return;
    }
    const std::uint8_t Intro = Decoder.Held[1];
    // The Linux console's F1-F5: ESC [ [ A to ESC [ [ E.
    if (Intro == '[' && Decoder.HeldLength >= 3 && Decoder.Held[2] == '[') {
        if (Byte >= 'A' && Byte <= 'E') {
            Finish(Decoder, static_cast<std::uint8_t>(ScanF1 + (Byte - 'A')), Keys);
            return;
        }
        Release(Decoder, Keys);
        KeyboardDecodeByte(Decoder, Byte, Keys);
        return;
    }
    if (Intro == '[' && Decoder.HeldLength == 2 && Byte == '[') {
        Decoder.Held[Decoder.HeldLength++] = Byte;
        return;
    }
    if (Byte >= 0x20 && Byte <= 0x3F) {
        // Parameters and intermediates (ESC O takes a modifier digit in some
        // terminals too).
        if (Decoder.HeldLength == KeyboardHeldMax) {
            Release(Decoder, Keys);
            KeyboardDecodeByte(Decoder, Byte, Keys);
            return;
        }
        Decoder.Held[Decoder.HeldLength++] = Byte;
        return;
    }
    if (Byte >= 0x40 && Byte <= 0x7E) {
        if (Intro == '[' && Byte == '~') {
            Finish(Decoder, ScanOfNumber(FirstNumber(Decoder)), Keys);
        } else {
            Finish(Decoder, ScanOfLetter(Byte), Keys);
        }
        return;
    }
    // A control byte or a byte from 128 up cannot be part of a sequence: what
    // was held was typed as it stands.
    Release(Decoder, Keys);
    KeyboardDecodeByte(Decoder, Byte, Keys);
}

void KeyboardDecodeTimeout(KeyboardDecoder& Decoder, std::string& Keys) {
    if (Decoder.HeldLength > 0) {
        Release(Decoder, Keys);
    }
}
