/*
 * Models the registers of one UART as plain state, without locks, threads or callbacks. Bytes from
 * the line wait in In and pass one at a time through Rbr; written bytes go from Thr to Tsr to Out,
 * which holds at most OutRoom. Reads, writes and line events change this state, and the caller
 * then asks UartChipInterrupt and UartChipDtr what the output pins show. Loopback cuts the line
 * off and joins the transmitter to the receiver.
 */
#include "platform/uart_chip.h"

#include <utility>

namespace {

// IIR identification values, highest priority first.
enum : std::uint8_t {
    // Bit 0 is clear in all four, so 0x00 is a pending modem status cause and does not mean that
    // nothing is pending.
    IirLineStatus = 0x06,
    IirReceived = 0x04,
    IirTransmitEmpty = 0x02,
    IirModemStatus = 0x00,
};

bool Looped(const UartChip& Chip) {
    return (Chip.Mcr & McrLoop) != 0;
}

bool DivisorLatch(const UartChip& Chip) {
    return (Chip.Lcr & LcrDivisorLatch) != 0;
}

// In loopback the modem inputs are wired to the modem control outputs.
std::uint8_t InputsNow(const UartChip& Chip) {
    if (!Looped(Chip)) {
        return Chip.LineSignals & 0xF0;
    }
    std::uint8_t Inputs = 0;
    Inputs |= (Chip.Mcr & McrRts) != 0 ? MsrCts : 0;
    Inputs |= (Chip.Mcr & McrDtr) != 0 ? MsrDsr : 0;
    Inputs |= (Chip.Mcr & McrOut1) != 0 ? MsrRing : 0;
    Inputs |= (Chip.Mcr & McrOut2) != 0 ? MsrCarrier : 0;
    return Inputs;
}

// Deltas are added to those already held and stay until the modem status register is read. If CTS
// and DSR are on (0x30) and carrier comes up (0xB0), Changed is 0x80, the delta is 0x08 and the
// next read gives 0xB8.
void FollowModemInputs(UartChip& Chip) {
    const std::uint8_t Now = InputsNow(Chip);
    const std::uint8_t Changed = Now ^ Chip.ModemInputs;
    Chip.ModemDeltas |= (Changed & MsrCts) != 0 ? 0x01 : 0;
    Chip.ModemDeltas |= (Changed & MsrDsr) != 0 ? 0x02 : 0;
    // Ring: only the end of a ring counts.
    Chip.ModemDeltas |= (Changed & MsrRing) != 0 && (Now & MsrRing) == 0 ? 0x04 : 0;
    Chip.ModemDeltas |= (Changed & MsrCarrier) != 0 ? 0x08 : 0;
    Chip.ModemInputs = Now;
}

// A character completes in the receiver; one still unread is overrun.
void Receive(UartChip& Chip, std::uint8_t Ch) {
    // Only loopback can get here with a character unread, since FeedReceiver holds line bytes back
    // until Rbr is free.
    if ((Chip.LineStatus & LsrDataReady) != 0) {
        Chip.LineStatus |= LsrOverrun;
    }
    Chip.Rbr = Ch;
    Chip.LineStatus |= LsrDataReady;
}

// The line's next byte enters the receiver once the last one was read.
void FeedReceiver(UartChip& Chip) {
    if (Looped(Chip) || (Chip.LineStatus & LsrDataReady) != 0 || Chip.InNext >= Chip.In.size()) {
        return;
    }
    Receive(Chip, static_cast<std::uint8_t>(Chip.In[Chip.InNext++]));
    // InNext moves instead of erasing from the front, so a read does not shift the bytes behind
    // it; the buffer is reset once all are used.
    if (Chip.InNext == Chip.In.size()) {
        Chip.In.clear();
        Chip.InNext = 0;
    }
}

// The transmitter moves on as far as the line has room: the shift register
// goes out (to the receiver in loopback), the holding register follows it,
// and the holding register's emptying raises the transmitter-empty cause.
void RunTransmitter(UartChip& Chip) {
    // A byte written to an idle transmitter takes two passes: the first moves it from Thr to Tsr,
    // the second from Tsr to Out. With Out full, one byte stays in Tsr and the next in Thr until
    // UartChipTakeSent makes room.
    for (;;) {
        if (Chip.TsrFull) {
            if (Looped(Chip)) {
                Receive(Chip, Chip.Tsr);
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

void Run(UartChip& Chip) {
    RunTransmitter(Chip);
    FeedReceiver(Chip);
}

// Changes nothing, so UartChipInterrupt can ask as often as it likes; the read of IIR does the
// clearing itself.
std::uint8_t Identification(const UartChip& Chip) {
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

} // namespace

UartChip UartChipMake(UartKind Kind, std::uint8_t LineSignals, std::size_t OutRoom) {
    UartChip Chip;
    Chip.Kind = Kind;
    Chip.LineSignals = LineSignals;
    // Set directly and not through FollowModemInputs, so signals already on at the start leave no
    // deltas. LineSignals must be set first because InputsNow reads it.
    Chip.ModemInputs = InputsNow(Chip);
    Chip.OutRoom = OutRoom;
    return Chip;
}

std::uint8_t UartChipRead(UartChip& Chip, std::uint8_t Offset) {
    switch (Offset) {
    case UartData: {
        if (DivisorLatch(Chip)) {
            return static_cast<std::uint8_t>(Chip.Divisor & 0xFF);
        }
        // The character is copied and data-ready cleared before FeedReceiver runs: it refuses to
        // act while the bit is set, and otherwise overwrites Rbr.
        const std::uint8_t Ch = Chip.Rbr;
        Chip.LineStatus &= static_cast<std::uint8_t>(~LsrDataReady);
        FeedReceiver(Chip);
        return Ch;
    }
    case UartIer:
        return DivisorLatch(Chip) ? static_cast<std::uint8_t>(Chip.Divisor >> 8) : Chip.Ier;
    case UartIir: {
        const std::uint8_t Id = Identification(Chip);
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
        // The two empty bits are worked out from ThrFull and TsrFull at each read; only data-ready
        // and the errors are stored. The errors are cleared after the copy, so each is reported
        // once.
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

void UartChipWrite(UartChip& Chip, std::uint8_t Offset, std::uint8_t Value) {
    switch (Offset) {
    case UartData:
        if (DivisorLatch(Chip)) {
            // Each half replaces its own byte only: with 0x0180 held, writing 0x0C here gives
            // 0x010C.
            Chip.Divisor = static_cast<std::uint16_t>((Chip.Divisor & 0xFF00) | Value);
            return;
        }
        Chip.Thr = Value;
        Chip.ThrFull = true;
        // Must come before RunTransmitter, which sets the cause again if the byte moves on to the
        // shift register at once. In the other order that new cause would be lost.
        Chip.ThrePending = false;
        RunTransmitter(Chip);
        return;
    case UartIer:
        if (DivisorLatch(Chip)) {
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
        // The loopback bit may have changed, which switches the source of the modem inputs. Run
        // then moves a byte that was stuck in Tsr, or lets in line bytes held back during
        // loopback.
        FollowModemInputs(Chip);
        Run(Chip);
        return;
    default:
        return;
    }
}

bool UartChipInterrupt(const UartChip& Chip) {
    // OUT2 and loopback gate only the pin. A cause raised meanwhile stays pending and shows as
    // soon as the gate opens.
    return (Chip.Mcr & McrOut2) != 0 && !Looped(Chip) && Identification(Chip) != IirNonePending;
}

bool UartChipDtr(const UartChip& Chip) {
    return (Chip.Mcr & McrDtr) != 0 && !Looped(Chip);
}

void UartChipArrive(UartChip& Chip, std::string_view Bytes) {
    Chip.In.append(Bytes);
    FeedReceiver(Chip);
}

// Spare lends its storage to Out, which avoids a fresh allocation when the caller hands back an
// old buffer. Run comes after the swap because only then is there room; what it releases stays in
// Out for the next call and is not in this result.
std::string UartChipTakeSent(UartChip& Chip, std::string Spare) {
    Spare.clear();
    std::swap(Spare, Chip.Out);
    Run(Chip);
    return Spare;
}

void UartChipSetLineSignals(UartChip& Chip, std::uint8_t Signals) {
    Chip.LineSignals = Signals & 0xF0;
    FollowModemInputs(Chip);
}

// Joins the bytes oldest first: Out, then Tsr, then Thr. In loopback the two registers are left
// alone, as their bytes are bound for the receiver. No transmitter-empty cause is raised.
std::string UartChipTakeEverything(UartChip& Chip) {
    std::string Sent = std::exchange(Chip.Out, std::string());
    if (!Looped(Chip)) {
        if (Chip.TsrFull) {
            Sent += static_cast<char>(Chip.Tsr);
        }
        if (Chip.ThrFull) {
            Sent += static_cast<char>(Chip.Thr);
        }
        Chip.TsrFull = Chip.ThrFull = false;
    }
    return Sent;
}

// Does not count a character already in Rbr, so 0 can still mean one is unread.
std::size_t UartChipArrivedWaiting(const UartChip& Chip) {
    return Chip.In.size() - Chip.InNext;
}
