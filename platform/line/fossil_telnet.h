#pragma once
// The telnet side of the FOSSIL service, for a caller on a telnet TCP
// connection (an inherited socket set as fd:K, not fd:K,raw or connect:):
// the bytes read off the socket lose their telnet commands, and a 255 byte
// sent to the caller is doubled. A plain struct keeps the filter's place, so
// a command split across two reads is still removed whole.
#include <cstddef>
#include <cstdint>
#include <string>

enum : std::uint8_t {
    TelnetSe = 240,
    TelnetSb = 250,
    TelnetWill = 251,
    TelnetWont = 252,
    TelnetDo = 253,
    TelnetDont = 254,
    TelnetIac = 255,
};

struct TelnetFilter {
    std::uint8_t State = 0; // where the previous read stopped
};

// Removes the commands from Size bytes at In and stores the caller's own
// bytes at Out (room for Size bytes; Out may be In). IAC IAC gives one 255,
// CR NUL and CR LF give CR; IAC WILL/WONT/DO/DONT x, IAC SB ... IAC SE and
// every other IAC command are dropped. Returns the number of bytes stored.
std::size_t TelnetFilterInput(TelnetFilter& Filter, const std::uint8_t* In, std::size_t Size,
                              std::uint8_t* Out);

// Whether a block holds a byte the telnet stream must double.
bool TelnetNeedsDoubling(const std::uint8_t* Bytes, std::size_t Size);
// Appends Size bytes as they are sent on the connection.
void TelnetAppendOutputBlock(const std::uint8_t* Bytes, std::size_t Size, std::string& Out);
