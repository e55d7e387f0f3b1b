#pragma once
// One 8250-family UART: its eight registers as a program sees them, and its
// serial side as the line sees it. Bytes from the line wait in a queue and
// enter the receiver one at a time, the next as soon as the receive buffer
// has been read, so the line is paced by the reader and no byte is overrun;
// bytes the transmitter shifts out collect for the line, which takes them in
// batches, and while the line has no room the transmitter stays busy.
// A plain record and procedures: no locks, no threads, no system calls.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

// Register offsets from the base address.
enum : std::uint8_t {
    UartData = 0, // receive buffer / transmit holding register; divisor low with DLAB
    UartIer = 1,  // interrupt enable; divisor high with DLAB
    UartIir = 2,  // interrupt identification (read), FIFO control (write)
    UartLcr = 3,
    UartMcr = 4,
    UartLsr = 5,
    UartMsr = 6,
    UartScratch = 7, // none on an 8250: reads FFh
};

// Register bits.
enum : std::uint8_t {
    IerReceived = 0x01,
    IerTransmitEmpty = 0x02,
    IerLineStatus = 0x04,
    IerModemStatus = 0x08,
    IirNonePending = 0x01,
    IirFifoBits = 0xC0,
    LcrDivisorLatch = 0x80,
    McrDtr = 0x01,
    McrRts = 0x02,
    McrOut1 = 0x04,
    McrOut2 = 0x08,
    McrLoop = 0x10,
    LsrDataReady = 0x01,
    LsrOverrun = 0x02,
    LsrErrors = 0x1E, // overrun, parity, framing, break
    LsrThrEmpty = 0x20,
    LsrTransmitterEmpty = 0x40,
    MsrDeltas = 0x0F, // delta CTS, delta DSR, trailing edge of RI, delta DCD
    MsrCts = 0x10,
    MsrDsr = 0x20,
    MsrRing = 0x40,
    MsrCarrier = 0x80,
};

enum class UartKind {
    Uart8250, // offset 2 ignores writes; IIR bits 3 to 7 read 0
    Uart16550 // FCR bit 0 turns the FIFO-enabled bits 6 and 7 of IIR on (the FIFO's depth is not
              // modelled)
};

struct UartChip {
    UartKind Kind = UartKind::Uart8250;
    std::uint8_t Rbr = 0;
    std::uint8_t Thr = 0;
    std::uint8_t Tsr = 0;
    bool ThrFull = false;
    bool TsrFull = false;
    bool ThrePending =
        false; // the transmitter-empty interrupt, until IIR tells it or THR is written
    std::uint8_t Ier = 0;
    std::uint8_t Lcr = 0x03; // 8N1
    // DTR and RTS on, interrupts off: a line as a BBS hands it to a door.
    std::uint8_t Mcr = McrDtr | McrRts;
    std::uint8_t LineStatus =
        0; // data ready and the error bits; THRE and TEMT follow the transmitter
    std::uint8_t ModemDeltas = 0; // MSR bits 0 to 3
    std::uint8_t ModemInputs = 0; // MSR bits 4 to 7 as the UART sees them now
    std::uint16_t Divisor = 1;
    bool FifoOn = false;
    // The serial side.
    std::string In;               // arrived from the line, not yet in the receiver
    std::size_t InNext = 0;       // the next of them
    std::string Out;              // shifted out, not yet taken by the line
    std::size_t OutRoom = 4096;   // what the line holds before it must take them
    std::uint8_t LineSignals = 0; // CTS, DSR, RI and DCD as the line drives them (MSR layout)
};

// A power-on UART of the given kind with the line's signals as they are.
UartChip UartChipMake(UartKind Kind, std::uint8_t LineSignals, std::size_t OutRoom);

std::uint8_t UartChipRead(UartChip& Chip, std::uint8_t Offset);
void UartChipWrite(UartChip& Chip, std::uint8_t Offset, std::uint8_t Value);

// The UART's interrupt output as it reaches the interrupt controller: an
// enabled cause is pending and OUT2 is on (in loopback the output pins,
// OUT2 among them, are held inactive).
bool UartChipInterrupt(const UartChip& Chip);
// DTR as the line sees it (held inactive in loopback).
bool UartChipDtr(const UartChip& Chip);

// The line's side. Bytes arrive; the line takes what was shifted out, making
// room for the transmitter (and may hand back the buffer of its last take,
// which the UART fills next); the line's modem signals change.
void UartChipArrive(UartChip& Chip, std::string_view Bytes);
std::string UartChipTakeSent(UartChip& Chip, std::string Spare = {});
void UartChipSetLineSignals(UartChip& Chip, std::uint8_t Signals);
// At the end: what the transmitter holds is shifted out whatever the room.
std::string UartChipTakeEverything(UartChip& Chip);
// Bytes arrived that have not yet entered the receiver.
std::size_t UartChipArrivedWaiting(const UartChip& Chip);
