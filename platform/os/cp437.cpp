/*
 * Converts between code page 437 and UTF-8 through one table, indexed by the byte less 128.
 * Towards UTF-8 a byte from 128 up is looked up directly; the way back searches the same table, so
 * both directions rest on the same 128 entries. Mixed text is handled by testing for a whole UTF-8
 * character first and falling back to the table only when none starts at that byte.
 */
#include "platform/os/cp437.h"

namespace {

// Code page 437 characters 128..255 in UTF-8.
constexpr const char* Cp437Upper[128] = {
    "\xc3\x87",     "\xc3\xbc",     "\xc3\xa9",     "\xc3\xa2",     "\xc3\xa4",     "\xc3\xa0",
    "\xc3\xa5",     "\xc3\xa7",     "\xc3\xaa",     "\xc3\xab",     "\xc3\xa8",     "\xc3\xaf",
    "\xc3\xae",     "\xc3\xac",     "\xc3\x84",     "\xc3\x85",     "\xc3\x89",     "\xc3\xa6",
    "\xc3\x86",     "\xc3\xb4",     "\xc3\xb6",     "\xc3\xb2",     "\xc3\xbb",     "\xc3\xb9",
    "\xc3\xbf",     "\xc3\x96",     "\xc3\x9c",     "\xc2\xa2",     "\xc2\xa3",     "\xc2\xa5",
    "\xe2\x82\xa7", "\xc6\x92",     "\xc3\xa1",     "\xc3\xad",     "\xc3\xb3",     "\xc3\xba",
    "\xc3\xb1",     "\xc3\x91",     "\xc2\xaa",     "\xc2\xba",     "\xc2\xbf",     "\xe2\x8c\x90",
    "\xc2\xac",     "\xc2\xbd",     "\xc2\xbc",     "\xc2\xa1",     "\xc2\xab",     "\xc2\xbb",
    "\xe2\x96\x91", "\xe2\x96\x92", "\xe2\x96\x93", "\xe2\x94\x82", "\xe2\x94\xa4", "\xe2\x95\xa1",
    "\xe2\x95\xa2", "\xe2\x95\x96", "\xe2\x95\x95", "\xe2\x95\xa3", "\xe2\x95\x91", "\xe2\x95\x97",
    "\xe2\x95\x9d", "\xe2\x95\x9c", "\xe2\x95\x9b", "\xe2\x94\x90", "\xe2\x94\x94", "\xe2\x94\xb4",
    "\xe2\x94\xac", "\xe2\x94\x9c", "\xe2\x94\x80", "\xe2\x94\xbc", "\xe2\x95\x9e", "\xe2\x95\x9f",
    "\xe2\x95\x9a", "\xe2\x95\x94", "\xe2\x95\xa9", "\xe2\x95\xa6", "\xe2\x95\xa0", "\xe2\x95\x90",
    "\xe2\x95\xac", "\xe2\x95\xa7", "\xe2\x95\xa8", "\xe2\x95\xa4", "\xe2\x95\xa5", "\xe2\x95\x99",
    "\xe2\x95\x98", "\xe2\x95\x92", "\xe2\x95\x93", "\xe2\x95\xab", "\xe2\x95\xaa", "\xe2\x94\x98",
    "\xe2\x94\x8c", "\xe2\x96\x88", "\xe2\x96\x84", "\xe2\x96\x8c", "\xe2\x96\x90", "\xe2\x96\x80",
    "\xce\xb1",     "\xc3\x9f",     "\xce\x93",     "\xcf\x80",     "\xce\xa3",     "\xcf\x83",
    "\xc2\xb5",     "\xcf\x84",     "\xce\xa6",     "\xce\x98",     "\xce\xa9",     "\xce\xb4",
    "\xe2\x88\x9e", "\xcf\x86",     "\xce\xb5",     "\xe2\x88\xa9", "\xe2\x89\xa1", "\xc2\xb1",
    "\xe2\x89\xa5", "\xe2\x89\xa4", "\xe2\x8c\xa0", "\xe2\x8c\xa1", "\xc3\xb7",     "\xe2\x89\x88",
    "\xc2\xb0",     "\xe2\x88\x99", "\xc2\xb7",     "\xe2\x88\x9a", "\xe2\x81\xbf", "\xc2\xb2",
    "\xe2\x96\xa0", "\xc2\xa0",
};

} // namespace

// Out is added to, never cleared. Plain marks where the bytes not yet copied begin: for 41h 80h
// 42h the byte at 1 first appends "A", then C3 87 from the table, and sets Plain to 2; the append
// after the loop adds "B".
void Cp437AppendUtf8(const std::uint8_t* Bytes, std::size_t Size, std::string& Out) {
    const char* Text = reinterpret_cast<const char*>(Bytes);
    std::size_t Plain = 0;
    for (std::size_t I = 0; I < Size; ++I) {
        if (Bytes[I] >= 128) {
            Out.append(Text + Plain, I - Plain);
            Out += Cp437Upper[Bytes[I] - 128];
            Plain = I + 1;
        }
    }
    Out.append(Text + Plain, Size - Plain);
}

std::string Cp437ToUtf8(std::string_view Text) {
    std::string Out;
    Cp437AppendUtf8(reinterpret_cast<const std::uint8_t*>(Text.data()), Text.size(), Out);
    return Out;
}

std::optional<std::string> Utf8ToCp437(std::string_view Text) {
    std::string Out;
    std::size_t I = 0;
    while (I < Text.size()) {
        const auto Lead = static_cast<std::uint8_t>(Text[I]);
        if (Lead < 128) {
            Out += Text[I++];
            continue;
        }
        // A continuation byte (80h to BFh) cannot start a character and gives 0. The lead bytes
        // are checked only loosely here, because a malformed sequence matches no table entry and
        // is refused below. A four-byte character always fails, as the longest entry has three
        // bytes.
        const std::size_t Length = Lead >= 0xF0 ? 4 : Lead >= 0xE0 ? 3 : Lead >= 0xC0 ? 2 : 0;
        if (Length == 0 || I + Length > Text.size()) {
            return std::nullopt;
        }
        const std::string_view Char = Text.substr(I, Length);
        int Found = -1;
        for (int K = 0; K < 128 && Found < 0; ++K) {
            if (Char == Cp437Upper[K]) {
                Found = K;
            }
        }
        if (Found < 0) {
            return std::nullopt;
        }
        // C3 A9 is found at index 2 and becomes byte 130.
        Out += static_cast<char>(128 + Found);
        I += Length;
    }
    return Out;
}

namespace {

// The length of the UTF-8 character at Text[At], or 0 when none starts there.
std::size_t Utf8Length(std::string_view Text, std::size_t At) {
    // At must lie inside Text. C0h, C1h and everything above F4h are left out, since no valid
    // UTF-8 character starts with them.
    const auto Lead = static_cast<std::uint8_t>(Text[At]);
    const std::size_t Length = Lead >= 0xC2 && Lead <= 0xDF   ? 2
                               : Lead >= 0xE0 && Lead <= 0xEF ? 3
                               : Lead >= 0xF0 && Lead <= 0xF4 ? 4
                                                              : 0;
    // A character cut off by the end of the text counts as none, so the caller converts its bytes
    // one at a time.
    if (Length == 0 || At + Length > Text.size()) {
        return 0;
    }
    for (std::size_t K = 1; K < Length; ++K) {
        // Continuation bytes have 10 as their top two bits.
        if ((static_cast<std::uint8_t>(Text[At + K]) & 0xC0) != 0x80) {
            return 0;
        }
    }
    return Length;
}

} // namespace

// UTF-8 wins where both readings are possible: C3 A9 stays one character, though it could also be
// two code page 437 letters. A lone 82h starts no character and becomes C3 A9 from the table. Each
// pass moves on by at least one byte.
std::string Cp437StrayToUtf8(std::string_view Text) {
    std::string Out;
    for (std::size_t I = 0; I < Text.size();) {
        const auto Byte = static_cast<std::uint8_t>(Text[I]);
        if (Byte < 128) {
            Out += Text[I++];
        } else if (const std::size_t Length = Utf8Length(Text, I); Length > 0) {
            Out.append(Text.substr(I, Length));
            I += Length;
        } else {
            Out += Cp437Upper[Byte - 128];
            ++I;
        }
    }
    return Out;
}
