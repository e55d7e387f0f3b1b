#pragma once
// The test board's side of telnet: the options it offers a caller, its
// answers to the options the caller's client offers (the terminal type is
// asked for, the window size taken, binary both ways, everything else
// refused), and the caller's terminal type read from his answer. Pure: the
// caller's bytes go in, his data and the board's replies come out.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

enum : std::uint8_t {
    BbsTelnetBinary = 0,
    BbsTelnetEcho = 1,
    BbsTelnetSuppressGoAhead = 3,
    BbsTelnetTerminalType = 24,
    BbsTelnetWindowSize = 31,
};

struct BbsTelnet {
    // Where the previous block stopped inside a command.
    enum class At { Data, Iac, Option, Sub, SubIac, Cr } State = At::Data;
    std::uint8_t Verb = 0;     // WILL, WONT, DO or DONT being read
    std::string Sub;           // the subnegotiation being read
    std::string TerminalType;  // from IAC SB TTYPE IS ... IAC SE
    int Columns = 0, Rows = 0; // from IAC SB NAWS ... IAC SE
    bool AskedTerminalType = false;
};

// The options the board offers when the caller connects: it echoes and
// suppresses go-ahead (as a BBS does), sends and takes binary, and asks for
// the terminal type.
std::string BbsTelnetGreeting();

// The caller's Size bytes at In: his own bytes are appended to Data (IAC IAC
// as one 255, CR NUL and CR LF as CR), the board's answers to Reply.
void BbsTelnetInput(BbsTelnet& T, const std::uint8_t* In, std::size_t Size, std::string& Data,
                    std::string& Reply);

// Whether the caller's screen takes UTF-8 rather than code page 437.
enum class BbsCharset { Auto, Utf8, Cp437 };
bool BbsWantsUtf8(BbsCharset Charset, std::string_view TerminalType);

// The door's telnet stream on its way to a caller whose screen takes UTF-8:
// its doubled 255s undone (a 255 split across blocks is kept in Pending),
// code page 437 turned into UTF-8; the result needs no doubling.
void BbsDoorToUtf8(std::string& Pending, const std::uint8_t* In, std::size_t Size,
                   std::string& Out);
// The caller's data on its way to the door, whose line is telnet: 255
// doubled.
std::string BbsTelnetEscape(std::string_view Data);
