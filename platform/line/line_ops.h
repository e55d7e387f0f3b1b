#pragma once
// The caller's line, as the FOSSIL service and the modelled UART's line
// service reach it: one table of operations on the one line open at a time.
// The door runs with the Linux line (platform/line/line_linux.h); a test
// swaps the table to play the caller itself - a modem that drops its
// carrier, a line that stops taking bytes - without a device.
//
// Which line serves port N is the setting QUORIX_COM<N>
// (platform/line/line_setting.h): a device path, stdio, an inherited
// descriptor (fd:K, telnet on a TCP socket; fd:K,raw without) or a TCP
// connection the door makes (connect:HOST:PORT, without telnet).
// Unset, ports 1 to 4 use /dev/ttyS0 to /dev/ttyS3; other ports have no line.
// "uart:" before any of these wires the line to the built-in UART's model
// instead: only the UART's line service opens it, and the FOSSIL service
// finds no line for that port.
#include <cstddef>
#include <cstdint>

// Who opens the line: the FOSSIL service, or the modelled UART's line.
enum class LineUser { Fossil, Uart };

// The line's modem signals now: a line without modem lines has all of them
// while the caller is connected, and none once he is gone.
struct LineSignals {
    bool Carrier = false;
    bool Cts = false;
    bool Dsr = false;
    bool Ring = false;
};

struct LineOpsTable {
    // Finds the line of port Index + 1 for User and sets it up: raw 8N1 at
    // the speed it has, never blocking. False when the port has no line for
    // User, or a line is open already.
    bool (*Open)(std::uint16_t Index, LineUser User);
    // Puts the line back as it was found, once the bytes handed to it have
    // left, and lets it go.
    void (*Close)();
    // Puts the line's settings back at once and nothing else; safe in a
    // signal handler.
    void (*RestoreSettings)();
    // The caller's bytes there now, without telnet commands on a telnet
    // line; 0 when none are there (or he is gone).
    std::size_t (*Read)(std::uint8_t* Buffer, std::size_t Size);
    // Bytes to the caller (a 255 doubled on a telnet line): waits while the
    // line is blocked, drops them once he is gone, or on a modem without a
    // carrier.
    void (*Write)(const std::uint8_t* Bytes, std::size_t Size);
    // Waits until bytes may be there to read, at most Ms milliseconds.
    void (*Wait)(int Ms);
    // Asks the line whether the caller is still there.
    bool (*Carrier)();
    LineSignals (*Signals)();
    // Lowering DTR hangs up a line without modem control.
    void (*SetDtr)(bool Raise);
    // Nothing handed to the line is still on its way.
    bool (*OutputEmpty)();
    // Drops what the caller sent and what waits to go to him.
    void (*PurgeInput)();
    void (*PurgeOutput)();
    // The FOSSIL flow-control bits: 01h XON/XOFF on transmit, 02h CTS/RTS,
    // 08h XON/XOFF on receive.
    void (*SetFlowControl)(std::uint8_t Bits);
    // The caller is gone for good: nothing is read or sent any more.
    bool (*Gone)();
    // The descriptor the caller's bytes arrive on; -1 when no line is open
    // or he is gone. And whether it is a socket (which tells of the caller's
    // end by POLLRDHUP).
    int (*PollFd)();
    bool (*IsSocket)();
};

// The Linux line.
extern const LineOpsTable LineOpsLinux;
// The table the FOSSIL service and the UART's line service use;
// LineOpsLinux unless a test swapped it.
extern LineOpsTable LineOps;
