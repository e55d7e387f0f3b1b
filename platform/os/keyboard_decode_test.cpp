/*
 * Feeds terminal byte sequences to the keyboard decoder and compares the key bytes that come out
 * with the expected ones. Both tests go through Decode, which plays a list of reads into one
 * decoder, so a sequence can be split between reads or cut off by a timeout. The first test covers
 * sequences that name a key; the second covers plain bytes, unfinished or unknown sequences and
 * the erase key.
 */
#include "platform/os/keyboard_decode.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

// The zero byte is built by count, because a "\0" literal converted to a string would end at the
// zero and come out empty.
std::string Scan(std::uint8_t Code) {
    return std::string(1, '\0') + static_cast<char>(Code);
}

// Feeds the reads to one decoder; "" in Reads stands for the ESC timeout.
std::string Decode(const std::vector<std::string>& Reads, std::uint8_t EraseChar = 127) {
    KeyboardDecoder Decoder;
    Decoder.EraseChar = EraseChar;
    std::string Keys;
    for (const std::string& Read : Reads) {
        if (Read.empty()) {
            KeyboardDecodeTimeout(Decoder, Keys);
        }
        for (char Ch : Read) {
            KeyboardDecodeByte(Decoder, static_cast<std::uint8_t>(Ch), Keys);
        }
    }
    // Bytes the decoder still holds are not in Keys, so a lone ESC without the timeout gives an
    // empty result.
    return Keys;
}

TEST(KeyboardDecode, TerminalSequencesBecomePcScanCodes) {
    struct Case {
        const char* Sequence;
        std::uint8_t Code;
    };
    // The codes are plain numbers, so a changed Scan constant fails here. ESC [ 21 ~, for example,
    // must give 59 + 5 + (21 - 17) = 68.
    const Case Cases[] = {
        {"\x1b[A", 72},
        {"\x1b[B", 80},
        {"\x1b[C", 77},
        {"\x1b[D", 75},
        {"\x1bOA", 72},
        {"\x1bOD", 75},
        {"\x1b[H", 71},
        {"\x1b[F", 79},
        {"\x1bOH", 71},
        {"\x1bOF", 79},
        {"\x1b[1~", 71},
        {"\x1b[7~", 71},
        {"\x1b[4~", 79},
        {"\x1b[8~", 79},
        {"\x1b[5~", 73},
        {"\x1b[6~", 81},
        {"\x1b[2~", 82},
        {"\x1b[3~", 83},
        {"\x1bOP", 59},
        {"\x1bOS", 62},
        {"\x1b[11~", 59},
        {"\x1b[14~", 62},
        {"\x1b[15~", 63},
        {"\x1b[17~", 64},
        {"\x1b[21~", 68},
        {"\x1b[[A", 59},
        {"\x1b[[E", 63},
        {"\x1b[23~", 133},
        {"\x1b[24~", 134},
        // With a modifier the key is still the key.
        {"\x1b[1;5A", 72},
        {"\x1b[3;2~", 83},
        {"\x1b[1;2P", 59},
    };
    for (const Case& C : Cases) {
        // The + 1 skips the ESC, so a failure message prints only the readable rest of the
        // sequence.
        EXPECT_EQ(Decode({C.Sequence}), Scan(C.Code)) << C.Sequence + 1;
    }
}

TEST(KeyboardDecode, EscapesAndPlainBytes) {
    struct Case {
        const char* What;
        std::vector<std::string> Reads;
        std::string Expected;
    };
    // In the endless case ESC, [ and 14 digits fill the 16 held bytes; the 15th digit releases
    // them as text, and the rest, ~ included, passes as plain keys.
    const Case Cases[] = {
        {"plain keys pass, the erase key is BS", {"aZ\r\t\x03\x7f\b"}, "aZ\r\t\x03\b\b"},
        {"a lone ESC is ESC once nothing follows", {"\x1b", ""}, "\x1b"},
        {"nothing is delivered while an ESC waits", {"\x1b"}, ""},
        {"ESC then another key", {"\x1bx"}, "\x1bx"},
        {"ESC ESC [A", {"\x1b\x1b[A"}, "\x1b" + Scan(72)},
        {"a sequence split across reads", {"\x1b", "[", "1", "5~"}, Scan(63)},
        {"an unfinished sequence at the timeout is typed text", {"\x1b[1", ""}, "\x1b[1"},
        {"ESC [ then a control byte", {"\x1b[\r"}, "\x1b[\r"},
        {"ESC [ [ then no F-key letter", {"\x1b[[z"}, "\x1b[[z"},
        {"a key the PC has no code for is dropped", {"a\x1b[99~b\x1bOMc"}, "abc"},
        {"two keys in one read", {"\x1b[A\x1b[B"}, Scan(72) + Scan(80)},
        {"an endless sequence is typed text",
         {"\x1b[" + std::string(20, '1') + "~"},
         "\x1b[" + std::string(20, '1') + "~"},
    };
    for (const Case& C : Cases) {
        EXPECT_EQ(Decode(C.Reads), C.Expected) << C.What;
    }
    // A terminal whose erase key is BS, or that has none: DEL stays DEL.
    EXPECT_EQ(Decode({"\b\x7f"}, 8), "\b\x7f");
    // An erase character of 0 switches the replacement off; BS comes out as 8 because it already
    // is 8.
    EXPECT_EQ(Decode({"\b\x7f"}, 0), "\b\x7f");
}

} // namespace
