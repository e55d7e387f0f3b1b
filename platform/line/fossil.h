#pragma once
// The FOSSIL service: answers the serial driver calls for a port over the
// caller's line (platform/line/line_ops.h, which says which line serves port
// N = DX + 1). It holds the bytes to send and reads the caller's ahead, and
// hands them over at every call but transmit and at every wait. A "uart:"
// line is the modelled UART's: the service does not answer for that port.
// One line is served at a time.
#include <cstddef>
#include <cstdint>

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

// The service's two entry points in one table: the service over the
// caller's line by default; a script test swaps in a scripted caller.
struct FossilOpsTable {
    std::uint16_t (*Call)(std::uint8_t Function, std::uint8_t Al, std::uint16_t Dx);
    std::size_t (*BlockCall)(std::uint8_t Function, const std::uint8_t* Bytes, std::size_t Count,
                             std::uint16_t Dx);
};
extern const FossilOpsTable FossilOpsLinux;
extern FossilOpsTable FossilOps;

// One driver call: Function is AH, Al is AL (ignored by the functions that
// take none), Dx is the port index (port number - 1). Returns AX.
inline std::uint16_t FossilCall(std::uint8_t Function, std::uint8_t Al, std::uint16_t Dx) {
    return FossilOps.Call(Function, Al, Dx);
}

// The block transmit: function 19h with the buffer Bytes and Count bytes.
// Answers the number of bytes taken. The service takes every byte of the
// block (it holds what the line cannot take yet, as transmit does), so the
// answer is Count; a port no line serves, or a caller who has gone, takes the
// bytes and drops them. The count is not held to the 16 bits of a register:
// a text handed over whole reaches the line as one write.
inline std::size_t FossilBlockCall(std::uint8_t Function, const std::uint8_t* Bytes,
                                   std::size_t Count, std::uint16_t Dx) {
    return FossilOps.BlockCall(Function, Bytes, Count, Dx);
}

// The service over the caller's line, apart from the table: hands
// everything written so far to its destination, the local console first,
// then the bytes held for the line (every call other than transmit does
// this itself, and so does every wait of platform/os/idle.h); the
// descriptor the caller's bytes arrive on, or -1 when no line is served or
// the caller is gone.
void FossilFlush();
int FossilPollFd();
