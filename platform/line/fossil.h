#pragma once
// The FOSSIL service: answers the serial driver calls for a port over a Linux
// line. Which line serves port N (N = DX + 1) is the service's own setting,
// the environment variable QUORIX_COM<N>:
//   a device path   a serial device or the slave side of a pseudo-terminal;
//   stdio           the caller is on the door's standard input and output;
//   fd:K            descriptor K inherited from the BBS (a tty or a socket).
// Unset, ports 1 to 4 use /dev/ttyS0 to /dev/ttyS3; other ports have no line.
// "uart:" before any of these wires the line to the built-in UART's model
// instead (see FossilLendLine): the service does not answer for that port.
// One line is served at a time.
#include <cstddef>
#include <cstdint>
#include <string_view>

enum : std::uint8_t {
    FossilTransmit = 0x01,     // AL = byte; transmit with wait
    FossilReceive = 0x02,      // receive with wait; byte in AL
    FossilStatus = 0x03,       // bit 7 carrier detect, bit 14 output empty
    FossilInitialise = 0x04,   // answers FossilSignature when a line serves the port
    FossilDeinitialise = 0x05, // puts the line back as it was found
    FossilDtr = 0x06,          // AL = 0 lowers DTR, AL = 1 raises it
    FossilPurgeOutput = 0x09,  // discards output, does not wait
    FossilPurgeInput = 0x0A,   // discards input
    FossilLookAhead = 0x0C,    // next byte without removing it, or FossilNothing
    FossilFlowControl = 0x0F,  // AL = flow-control bits
    FossilWriteBlock = 0x19,   // bytes from a buffer; answers how many were taken
};

inline constexpr std::uint16_t FossilSignature = 0x1954;
inline constexpr std::uint16_t FossilNothing = 0xFFFF;
inline constexpr std::uint16_t FossilCarrierBit = 0x0080;
inline constexpr std::uint16_t FossilOutputEmptyBit = 0x4000;
inline constexpr std::uint16_t FossilRoomBit = 0x2000;      // room for another byte to send
inline constexpr std::uint16_t FossilDataReadyBit = 0x0100; // a received byte is waiting

// What a call answers for a port the service does not serve: nothing
// waiting, nothing held, no carrier.
inline std::uint16_t FossilUnservedAnswer(std::uint8_t Function) {
    switch (Function) {
    case FossilStatus:
        return FossilOutputEmptyBit | FossilRoomBit;
    case FossilLookAhead:
        return FossilNothing;
    default:
        return 0;
    }
}

// One driver call: Function is AH, Al is AL (ignored by the functions that
// take none), Dx is the port index (port number - 1). Returns AX.
std::uint16_t FossilCall(std::uint8_t Function, std::uint8_t Al, std::uint16_t Dx);

// The block transmit: function 19h with the buffer Bytes and Count bytes.
// Answers the number of bytes taken. The service takes every byte of the
// block (it holds what the line cannot take yet, as transmit does), so the
// answer is Count; a port no line serves, or a caller who has gone, takes the
// bytes and drops them. The count is not held to the 16 bits of a register:
// a text handed over whole reaches the line as one write.
std::size_t FossilBlockCall(std::uint8_t Function, const std::uint8_t* Bytes, std::size_t Count,
                            std::uint16_t Dx);

// Hands everything written so far to its destination: the local console
// first, then the bytes the service holds for the line. Every call other than
// transmit does this itself; waits (DelayMs, IdleUntilInput) call it too.
void FossilFlush();

// At the program end: flushes and puts an open line back as it was found
// (the same as a de-initialise call), so that no end leaves a raw line behind.
void FossilShutdown();

// Puts the line's terminal settings and descriptor flags back without
// flushing anything; safe in a signal handler.
void FossilRestoreLineSettings();

// For the idle wait: the descriptor the caller's bytes arrive on, or -1 when
// no line is open or the caller is gone; and whether received bytes are
// already waiting in the service.
int FossilPollFd();
bool FossilInputPending();

// The line of a port whose setting is "uart:<line>", lent to the modelled
// UART (platform/uart_line): opened and put in raw mode as an initialise
// does, then used only by the UART's service thread through the calls below
// until it is returned, which puts it back as it was found. The calls above
// leave a lent line alone. False when the port has no such line, or a line
// is already open.
bool FossilLendLine(std::uint16_t Index);
// Bytes from the caller now, without telnet commands; 0 when none are there.
std::size_t FossilLentRead(std::uint8_t* Buffer, std::size_t Size);
// Bytes to the caller (a telnet 255 doubled): waits while the line is blocked,
// drops them once the caller is gone.
void FossilLentWrite(std::string_view Bytes);
// The line's modem signals now: a line without modem lines has all of them
// while the caller is connected, and none once he is gone.
struct FossilLineSignals {
    bool Carrier = false;
    bool Cts = false;
    bool Dsr = false;
    bool Ring = false;
};
FossilLineSignals FossilLentSignals();
// DTR as the initialise call's DTR function sets it: lowering it hangs up a
// line without modem control.
void FossilLentDtr(bool Raise);
// The descriptor the caller's bytes arrive on; -1 once he is gone.
int FossilLentPollFd();
bool FossilLentIsSocket();
void FossilReturnLine();
