#pragma once
// A port's setting QUORIX_COM<N> read as text, before anything is opened:
//   a device path          a serial device or the slave side of a pty;
//   stdio                  the door's standard input and output;
//   fd:K                   descriptor K inherited from the BBS; on a TCP
//                          socket the door is a telnet endpoint;
//   fd:K,raw               the same, but a socket carries bytes as they are;
//   connect:HOST:PORT      a TCP connection the door makes itself, bytes as
//                          they are; HOST a name, an IPv4 address or an IPv6
//                          address in brackets ([::1]:2323);
//   uart:<any of these>    the same line, wired to the built-in UART's model.
#include <cstdint>
#include <string>
#include <string_view>

enum class LineKind {
    None, // an empty setting: the port has no line
    Device,
    Stdio,
    Descriptor,
    Connect,
};

// How bytes go on a line that turns out to be a TCP connection.
enum class LineProtocol {
    TelnetOnTcp, // telnet commands filtered, 255 doubled
    Raw,         // every byte is the caller's
};

struct LineSetting {
    LineKind Kind = LineKind::None;
    bool Uart = false;  // "uart:" in front
    std::string Path{}; // Device
    int Fd = -1;        // Descriptor
    std::string Host{}; // Connect: as getaddrinfo takes it, brackets removed
    std::uint16_t Port = 0;
    LineProtocol Protocol = LineProtocol::TelnetOnTcp;
};

struct LineSettingRead {
    LineSetting Setting{};
    std::string Error{}; // empty when Text is a setting; else what is wrong
};

LineSettingRead ReadLineSetting(std::string_view Text);

// HOST:PORT as a sysop writes it, an IPv6 address in brackets.
std::string LineAddressText(const LineSetting& Setting);
