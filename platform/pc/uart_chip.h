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
#include <utility>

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
    // The transmitter-empty interrupt, until IIR tells it or THR is written.
    bool ThrePending = false;
    std::uint8_t Ier = 0;
    std::uint8_t Lcr = 0x03; // 8N1
    // DTR and RTS on, interrupts off: a line as a BBS hands it to a door.
    std::uint8_t Mcr = McrDtr | McrRts;
    // Data ready and the error bits; THRE and TEMT follow the transmitter.
    std::uint8_t LineStatus = 0;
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

// A register read or write (defined below, with the chip's own steps).
inline std::uint8_t UartChipRead(UartChip& Chip, std::uint8_t Offset);
inline void UartChipWrite(UartChip& Chip, std::uint8_t Offset, std::uint8_t Value);

// The UART's interrupt output as it reaches the interrupt controller: an
// enabled cause is pending and OUT2 is on (in loopback the output pins,
// OUT2 among them, are held inactive).
inline bool UartChipInterrupt(const UartChip& Chip);
// DTR as the line sees it (held inactive in loopback).
inline bool UartChipDtr(const UartChip& Chip);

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

// The register accesses are on the path of every byte the door sends or
// receives, so they are defined here, where the machine can inline them.

// IIR identification values, highest priority first.
enum : std::uint8_t {
    IirLineStatus = 0x06,
    IirReceived = 0x04,
    IirTransmitEmpty = 0x02,
    IirModemStatus = 0x00,
};

[[gnu::always_inline]] inline bool UartChipLooped(const UartChip& Chip) {
    return (Chip.Mcr & McrLoop) != 0;
}

[[gnu::always_inline]] inline bool UartChipDivisorLatch(const UartChip& Chip) {
    return (Chip.Lcr & LcrDivisorLatch) != 0;
}

// In loopback the modem inputs are wired to the modem control outputs.
[[gnu::always_inline]] inline std::uint8_t UartChipInputsNow(const UartChip& Chip) {
    if (!UartChipLooped(Chip)) {
        return Chip.LineSignals & 0xF0;
    }
    std::uint8_t Inputs = 0;
    Inputs |= (Chip.Mcr & McrRts) != 0 ? MsrCts : 0;
    Inputs |= (Chip.Mcr & McrDtr) != 0 ? MsrDsr : 0;
    Inputs |= (Chip.Mcr & McrOut1) != 0 ? MsrRing : 0;
    Inputs |= (Chip.Mcr & McrOut2) != 0 ? MsrCarrier : 0;
    return Inputs;
}

[[gnu::always_inline]] inline void UartChipFollowModemInputs(UartChip& Chip) {
    const std::uint8_t Now = UartChipInputsNow(Chip);
    const std::uint8_t Changed = Now ^ Chip.ModemInputs;
    Chip.ModemDeltas |= (Changed & MsrCts) != 0 ? 0x01 : 0;
    Chip.ModemDeltas |= (Changed & MsrDsr) != 0 ? 0x02 : 0;
    // Ring: only the end of a ring counts.
    Chip.ModemDeltas |= (Changed & MsrRing) != 0 && (Now & MsrRing) == 0 ? 0x04 : 0;
    Chip.ModemDeltas |= (Changed & MsrCarrier) != 0 ? 0x08 : 0;
    Chip.ModemInputs = Now;
}

// A character completes in the receiver; one still unread is overrun.
[[gnu::always_inline]] inline void UartChipReceive(UartChip& Chip, std::uint8_t Ch) {
    if ((Chip.LineStatus & LsrDataReady) != 0) {
        Chip.LineStatus |= LsrOverrun;
    }
    Chip.Rbr = Ch;
    Chip.LineStatus |= LsrDataReady;
}

// The line's next byte enters the receiver once the last one was read.
[[gnu::always_inline]] inline void UartChipFeedReceiver(UartChip& Chip) {
    if (UartChipLooped(Chip) || (Chip.LineStatus & LsrDataReady) != 0 ||
        Chip.InNext >= Chip.In.size()) {
        return;
    }
    UartChipReceive(Chip, static_cast<std::uint8_t>(Chip.In[Chip.InNext++]));
    if (Chip.InNext == Chip.In.size()) {
        Chip.In.clear();
        Chip.InNext = 0;
    }
}

// The transmitter moves on as far as the line has room: the shift register
// goes out (to the receiver in loopback), the holding register follows it,
// and the holding register's emptying raises the transmitter-empty cause.
[[gnu::always_inline]] inline void UartChipRunTransmitter(UartChip& Chip) {
    for (;;) {
        if (Chip.TsrFull) {
            if (UartChipLooped(Chip)) {
                UartChipReceive(Chip, Chip.Tsr);
            } else if (Chip.Out.size() < Chip.OutRoom) {
                Chip.Out += static_cast<char>(Chip.Tsr);
            } else {
                return;
            }
            Chip.TsrFull = false;
        }
        if (!Chip.ThrFull) {
            return;
        }
        Chip.Tsr = Chip.Thr;
        Chip.TsrFull = true;
        Chip.ThrFull = false;
        Chip.ThrePending = true;
    }
}

[[gnu::always_inline]] inline void UartChipRun(UartChip& Chip) {
    UartChipRunTransmitter(Chip);
    UartChipFeedReceiver(Chip);
}

[[gnu::always_inline]] inline std::uint8_t UartChipIdentification(const UartChip& Chip) {
    if ((Chip.Ier & IerLineStatus) != 0 && (Chip.LineStatus & LsrErrors) != 0) {
        return IirLineStatus;
    }
    if ((Chip.Ier & IerReceived) != 0 && (Chip.LineStatus & LsrDataReady) != 0) {
        return IirReceived;
    }
    if ((Chip.Ier & IerTransmitEmpty) != 0 && Chip.ThrePending) {
        return IirTransmitEmpty;
    }
    if ((Chip.Ier & IerModemStatus) != 0 && Chip.ModemDeltas != 0) {
        return IirModemStatus;
    }
    return IirNonePending;
}

[[gnu::always_inline]] inline std::uint8_t UartChipRead(UartChip& Chip, std::uint8_t Offset) {
    switch (Offset) {
    case UartData: {
        if (UartChipDivisorLatch(Chip)) {
            return static_cast<std::uint8_t>(Chip.Divisor & 0xFF);
        }
        const std::uint8_t Ch = Chip.Rbr;
        Chip.LineStatus &= static_cast<std::uint8_t>(~LsrDataReady);
        UartChipFeedReceiver(Chip);
        return Ch;
    }
    case UartIer:
        return UartChipDivisorLatch(Chip) ? static_cast<std::uint8_t>(Chip.Divisor >> 8) : Chip.Ier;
    case UartIir: {
        const std::uint8_t Id = UartChipIdentification(Chip);
        // Telling the transmitter-empty cause is what clears it.
        if (Id == IirTransmitEmpty) {
            Chip.ThrePending = false;
        }
        return Chip.FifoOn ? (Id | IirFifoBits) : Id;
    }
    case UartLcr:
        return Chip.Lcr;
    case UartMcr:
        return Chip.Mcr;
    case UartLsr: {
        std::uint8_t Status = Chip.LineStatus;
        Status |= Chip.ThrFull ? 0 : LsrThrEmpty;
        Status |= Chip.ThrFull || Chip.TsrFull ? 0 : LsrTransmitterEmpty;
        Chip.LineStatus &= static_cast<std::uint8_t>(~LsrErrors);
        return Status;
    }
    case UartMsr: {
        const std::uint8_t Status = Chip.ModemInputs | Chip.ModemDeltas;
        Chip.ModemDeltas = 0;
        return Status;
    }
    default:
        return 0xFF;
    }
}

[[gnu::always_inline]] inline void UartChipWrite(UartChip& Chip, std::uint8_t Offset,
                                                 std::uint8_t Value) {
    switch (Offset) {
    case UartData:
        if (UartChipDivisorLatch(Chip)) {
            Chip.Divisor = static_cast<std::uint16_t>((Chip.Divisor & 0xFF00) | Value);
            return;
        }
        Chip.Thr = Value;
        Chip.ThrFull = true;
        Chip.ThrePending = false;
        UartChipRunTransmitter(Chip);
        return;
    case UartIer:
        if (UartChipDivisorLatch(Chip)) {
            Chip.Divisor = static_cast<std::uint16_t>((Chip.Divisor & 0x00FF) | (Value << 8));
            return;
        }
        Chip.Ier = Value & 0x0F;
        // Enabling the transmitter-empty interrupt while the holding register
        // is empty raises it at once, however often it is enabled.
        Chip.ThrePending = (Chip.Ier & IerTransmitEmpty) != 0 && !Chip.ThrFull;
        return;
    case UartIir:
        if (Chip.Kind == UartKind::Uart16550) {
            Chip.FifoOn = (Value & 0x01) != 0;
        }
        return;
    case UartLcr:
        Chip.Lcr = Value;
        return;
    case UartMcr:
        Chip.Mcr = Value & 0x1F;
        UartChipFollowModemInputs(Chip);
        UartChipRun(Chip);
        return;
    default:
        return;
    }
}

[[gnu::always_inline]] inline bool UartChipInterrupt(const UartChip& Chip) {
    return (Chip.Mcr & McrOut2) != 0 && !UartChipLooped(Chip) &&
           UartChipIdentification(Chip) != IirNonePending;
}

[[gnu::always_inline]] inline bool UartChipDtr(const UartChip& Chip) {
    return (Chip.Mcr & McrDtr) != 0 && !UartChipLooped(Chip);
}
