/*
 * Checks the telnet filter in both directions without a socket. Input cases are tables of reads
 * pushed in order through one filter, with the joined result compared to the bytes the door should
 * see. The later cases cut commands at read boundaries, so they depend on the state kept between
 * calls. The output test sends each byte value once and expects only 255 to grow.
 */
#include "platform/line/fossil_telnet.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

// Runs the reads through one filter, as the service does.
std::string Filter(const std::vector<std::string>& Reads) {
    // Lives across all the reads: with a fresh filter for each, the second half of a split command
    // would come out as data.
    TelnetFilter State;
    std::string Out;
    for (const std::string& Read : Reads) {
        std::string Buffer = Read;
        auto* Bytes = reinterpret_cast<std::uint8_t*>(Buffer.data());
        // Filtering in place works because the bytes stored never outnumber those read; only the
        // returned count is appended, not the stale tail.
        Out.append(Buffer.data(), TelnetFilterInput(State, Bytes, Buffer.size(), Bytes));
    }
    return Out;
}

const std::string Iac = "\xff";
const std::string Will = "\xfb", Wont = "\xfc", Do = "\xfd", Dont = "\xfe";
const std::string Sb = "\xfa", Se = "\xf0";
// Built by count, since the literal "\0" alone would convert to an empty string.
const std::string Nul(1, '\0');

TEST(TelnetFilter, RemovesCommandsAndKeepsTheCallersBytes) {
    struct Case {
        const char* What;
        std::vector<std::string> Reads;
        std::string Expected;
    };
    // In the case of CR, a command, then LF, the IAC moves the filter out of AfterCr, so the LF
    // arrives as plain data and stays.
    const Case Cases[] = {
        {"plain bytes, controls and high bytes pass",
         {"Hi\x1b[A\x01\x80\xfe"},
         "Hi\x1b[A\x01\x80\xfe"},
        {"option commands",
         {"a" + Iac + Will + "\x01" + "b" + Iac + Do + "\x03" + Iac + Wont + "\x22" + Iac + Dont +
          "\x1f" + "c"},
         "abc"},
        {"an option byte of 255 is still the option", {Iac + Do + Iac + "x"}, "x"},
        {"doubled IAC is one 255",
         {"a" + Iac + Iac + "b"},
         "a\xff"
         "b"},
        {"subnegotiation with a doubled IAC inside",
         {"a" + Iac + Sb + "\x18" + Nul + "VT" + Iac + Iac + "X" + Iac + Se + "b"},
         "ab"},
        {"two-byte commands (NOP, GA, stray SE)",
         {"a" + Iac + "\xf1" + Iac + "\xf9" + Iac + Se + "b"},
         "ab"},
        {"CR NUL and CR LF become CR", {"a\r" + Nul + "b\r\nc"}, "a\rb\rc"},
        {"lone CR, CR CR LF, LF alone", {"a\rb\r\r\nc\nd"}, "a\rb\r\rc\nd"},
        {"NUL not after CR passes", {Nul + "a" + Nul}, Nul + "a" + Nul},
        {"CR then a command then LF keeps the LF", {"\r" + Iac + "\xf1" + "\n"}, "\r\n"},
        {"CR then doubled IAC", {"\r" + Iac + Iac}, "\r\xff"},
        {"a command ends an unfinished subnegotiation",
         {Iac + Sb + "\x18" + "junk" + Iac + Will + "\x01" + "ok"},
         "ok"},
        // Split across reads at every awkward place.
        {"IAC | command", {"a" + Iac, Will + "\x01" + "b"}, "ab"},
        {"IAC command | option", {"a" + Iac + Do, "\x01" + std::string("b")}, "ab"},
        {"IAC | IAC",
         {"a" + Iac, Iac + "b"},
         "a\xff"
         "b"},
        {"CR | NUL and CR | LF", {"a\r", Nul + "b\r", "\nc"}, "a\rb\rc"},
        {"SB | data | IAC | SE", {Iac + Sb, "\x18" + Nul, "VT" + Iac, Se + "z"}, "z"},
        {"SB IAC | IAC inside", {Iac + Sb + "\x18" + Iac, Iac + "x" + Iac + Se + "y"}, "y"},
        {"one byte per read", {"a", Iac, Sb, "\x18", Iac, Se, "\r", Nul, "b"}, "a\rb"},
    };
    for (const Case& C : Cases) {
        EXPECT_EQ(Filter(C.Reads), C.Expected) << C.What;
    }
}

TEST(TelnetFilter, OutputDoublesOnlyIac) {
    std::uint8_t Every[256];
    for (int Ch = 0; Ch < 256; ++Ch) {
        Every[Ch] = static_cast<std::uint8_t>(Ch);
    }
    std::string Out;
    TelnetAppendOutputBlock(Every, sizeof Every, Out);
    // 256 values plus one extra 255. As 255 comes last, indexes 0 to 255 still match their values
    // and the double lands at 256.
    ASSERT_EQ(Out.size(), 257u);
    for (int Ch = 0; Ch < 256; ++Ch) {
        EXPECT_EQ(static_cast<std::uint8_t>(Out[Ch]), Ch);
    }
    EXPECT_EQ(static_cast<std::uint8_t>(Out[256]), 255);
}

} // namespace
