#include "serial/uart.h"

#include <atomic>

#include "platform/pc/io_ports.h"
#include "serial/port.h"

namespace {

struct PortEntry {
    std::uint16_t Base;
    std::uint8_t Vector;
    std::uint8_t Irq;
};

constexpr PortEntry PortTable[4] = {
    {0x3F8, 0x0C, 4},
    {0x2F8, 0x0B, 3},
    {0x3E8, 0x0C, 4},
    {0x2E8, 0x0B, 3},
};

constexpr std::uint16_t PicCommand = 0x20;
constexpr std::uint16_t PicMask = 0x21;
constexpr std::uint8_t EndOfInterrupt = 0x20;

// Register bits the driver uses.
constexpr std::uint8_t IirNoneBit = 0x01;
constexpr std::uint8_t IerReceivedData = 0x01;
constexpr std::uint8_t IerTransmitEmpty = 0x02;
constexpr std::uint8_t LcrEightNoneOne = 0x03;
constexpr std::uint8_t McrDtr = 0x01;
constexpr std::uint8_t McrRtsOut2 = 0x0A;
constexpr std::uint8_t LsrThrEmpty = 0x20;
constexpr std::uint8_t MsrCarrier = 0x80;

constexpr std::uint16_t ReceiveSize = 5120;
constexpr std::int16_t TransmitSize = 16;

struct SavedUartState {
    std::uint8_t SavedIer = 0;
    std::uint8_t SavedMcr = 0;
    std::uint8_t SavedPicMask = 0;
    InterruptHandler SavedVector = nullptr;
};

// A ring's Count is shared with the handler and tested without masking
// interrupts, so it is read and written whole.
template <typename T> class SharedCount {
  public:
    operator T() const { return Value.load(std::memory_order_acquire); }
    SharedCount& operator=(T New) {
        Value.store(New, std::memory_order_release);
        return *this;
    }

  private:
    std::atomic<T> Value = 0;
};

// Positions run from 1 to the size.
struct ReceiveRingState {
    std::uint8_t Buffer[ReceiveSize] = {};
    std::uint16_t Head = 1;
    std::uint16_t Tail = 1;
    SharedCount<std::uint16_t> Count;
};
struct TransmitRingState {
    std::uint8_t Buffer[TransmitSize] = {};
    std::int16_t Head = 1;
    std::int16_t Tail = 1;
    SharedCount<std::int16_t> Count;
};

// The driver: the open port's registers, what the open saved, the rings.
// The interrupt handler reaches it as the foreground does.
struct UartDriver {
    bool UartOpen = false;
    std::uint16_t DataReg = 0;
    std::uint16_t IerReg = 0;
    std::uint16_t IirReg = 0;
    std::uint16_t LcrReg = 0;
    std::uint16_t McrReg = 0;
    std::uint16_t LsrReg = 0;
    std::uint16_t MsrReg = 0;
    std::uint8_t Vector = 0;
    std::uint8_t IrqMask = 0;
    SavedUartState Saved;
    ReceiveRingState ReceiveRing;
    TransmitRingState TransmitRing;
};

UartDriver U;

std::uint16_t NextReceivePosition(std::uint16_t Position) {
    return Position == ReceiveSize ? 1 : static_cast<std::uint16_t>(Position + 1);
}

std::int16_t NextTransmitPosition(std::int16_t Position) {
    return Position == TransmitSize ? 1 : static_cast<std::int16_t>(Position + 1);
}

void EmptyReceiveRing() {
    InterruptsOff();
    U.ReceiveRing.Count = 0;
    U.ReceiveRing.Head = 1;
    U.ReceiveRing.Tail = 1;
    InterruptsOn();
}

void EmptyTransmitRing() {
    InterruptsOff();
    U.TransmitRing.Count = 0;
    U.TransmitRing.Head = 1;
    U.TransmitRing.Tail = 1;
    InterruptsOn();
}

void StoreReceived(std::uint8_t Ch) {
    if (U.ReceiveRing.Count < ReceiveSize) {
        U.ReceiveRing.Buffer[U.ReceiveRing.Head - 1] = Ch;
        U.ReceiveRing.Head = NextReceivePosition(U.ReceiveRing.Head);
        U.ReceiveRing.Count = static_cast<std::uint16_t>(U.ReceiveRing.Count + 1);
    }
}

void SendNext() {
    if (U.TransmitRing.Count <= 0) {
        // Nothing left: no more transmitter interrupts until PortSend.
        IoWrite(U.IerReg, IoRead(U.IerReg) & static_cast<std::uint8_t>(~IerTransmitEmpty));
    } else if ((IoRead(U.LsrReg) & LsrThrEmpty) != 0) {
        IoWrite(U.DataReg, U.TransmitRing.Buffer[U.TransmitRing.Tail - 1]);
        U.TransmitRing.Tail = NextTransmitPosition(U.TransmitRing.Tail);
        U.TransmitRing.Count = static_cast<std::int16_t>(U.TransmitRing.Count - 1);
    }
}

// One entry serves every pending cause: it loops until IIR reports none.
void PortInterruptHandler() {
    std::uint8_t Iir = IoRead(U.IirReg);
    while ((Iir & IirNoneBit) == 0) {
        switch (UartCauseOf(Iir)) {
        case UartCause::ReceivedData:
            StoreReceived(IoRead(U.DataReg));
            break;
        case UartCause::TransmitEmpty:
            SendNext();
            break;
        case UartCause::ModemStatus:
            IoRead(U.MsrReg); // the read clears the condition
            break;
        case UartCause::LineStatus:
            IoRead(U.LsrReg); // errors and breaks are ignored
            break;
        }
        Iir = IoRead(U.IirReg);
    }
    IoWrite(PicCommand, EndOfInterrupt);
}

// While the ring is full the processor halts until the handler has run (or
// the next timer tick), rather than burn a core asking. Tested with
// interrupts off, so that the handler cannot take a byte between the test
// and the halt.
void WaitForRoom() {
    while (U.TransmitRing.Count >= TransmitSize) {
        InterruptsOff();
        if (U.TransmitRing.Count < TransmitSize) {
            InterruptsOn();
            return;
        }
        WaitForInterrupt();
    }
}

} // namespace

UartCause UartCauseOf(std::uint8_t Iir) {
    return static_cast<UartCause>((Iir & 0x06) >> 1);
}

void UartOpenPort(std::uint16_t Port, std::uint16_t& Result) {
    if (U.UartOpen) {
        Result = PortAlreadyOpen;
        return;
    }
    if (Port < 1 || Port > 4) {
        Result = PortBadNumber;
        return;
    }
    const PortEntry& Entry = PortTable[Port - 1];
    U.DataReg = Entry.Base;
    U.IerReg = Entry.Base + 1;
    U.IirReg = Entry.Base + 2;
    U.LcrReg = Entry.Base + 3;
    U.McrReg = Entry.Base + 4;
    U.LsrReg = Entry.Base + 5;
    U.MsrReg = Entry.Base + 6;
    U.Vector = Entry.Vector;
    U.IrqMask = static_cast<std::uint8_t>(1 << Entry.Irq);

    U.Saved.SavedIer = IoRead(U.IerReg);
    IoWrite(U.IerReg, 0);
    if (IoRead(U.IerReg) != 0) {
        Result = PortNoUart;
        return;
    }
    // The port's IRQ stays masked while it is set up.
    InterruptsOff();
    U.Saved.SavedPicMask = IoRead(PicMask);
    IoWrite(PicMask, U.Saved.SavedPicMask | U.IrqMask);
    InterruptsOn();

    EmptyTransmitRing();
    EmptyReceiveRing();

    U.Saved.SavedVector = GetInterruptVector(U.Vector);
    SetInterruptVector(U.Vector, PortInterruptHandler);
    U.UartOpen = true;

    IoWrite(U.LcrReg, LcrEightNoneOne);
    // DTR as it was; RTS and OUT2 (the UART's interrupt line) on; OUT1 and
    // loopback off.
    InterruptsOff();
    U.Saved.SavedMcr = IoRead(U.McrReg);
    IoWrite(U.McrReg, (U.Saved.SavedMcr & McrDtr) | McrRtsOut2);
    InterruptsOn();
    // Received data only: PortSend turns the transmitter interrupt on.
    IoWrite(U.IerReg, IerReceivedData);

    InterruptsOff();
    IoWrite(PicMask, IoRead(PicMask) & static_cast<std::uint8_t>(~U.IrqMask));
    InterruptsOn();
}

void UartClosePort() {
    if (!U.UartOpen) {
        return;
    }
    U.UartOpen = false;
    IoWrite(U.McrReg, U.Saved.SavedMcr);
    IoWrite(U.IerReg, U.Saved.SavedIer);
    // Only this port's bit goes back; the others stay as they are now.
    InterruptsOff();
    IoWrite(PicMask, (IoRead(PicMask) & static_cast<std::uint8_t>(~U.IrqMask)) |
                         (U.Saved.SavedPicMask & U.IrqMask));
    InterruptsOn();
    SetInterruptVector(U.Vector, U.Saved.SavedVector);
}

bool UartCarrier() {
    return U.UartOpen && (IoRead(U.MsrReg) & MsrCarrier) != 0;
}

bool UartInputEmpty() {
    return !U.UartOpen || U.ReceiveRing.Count == 0;
}

std::uint8_t UartReceive() {
    if (!U.UartOpen || U.ReceiveRing.Count == 0) {
        return 0;
    }
    InterruptsOff();
    const std::uint8_t Ch = U.ReceiveRing.Buffer[U.ReceiveRing.Tail - 1];
    U.ReceiveRing.Tail = NextReceivePosition(U.ReceiveRing.Tail);
    U.ReceiveRing.Count = static_cast<std::uint16_t>(U.ReceiveRing.Count - 1);
    InterruptsOn();
    return Ch;
}

bool UartCanSend() {
    return !U.UartOpen || U.TransmitRing.Count < TransmitSize;
}

bool UartOutputDrained() {
    return !U.UartOpen || U.TransmitRing.Count == 0;
}

void UartSend(std::uint8_t Ch) {
    UartSendBlock(&Ch, 1);
}

void UartSendBlock(const std::uint8_t* Bytes, std::size_t Size) {
    while (U.UartOpen && Size > 0) {
        WaitForRoom();
        InterruptsOff();
        while (Size > 0 && U.TransmitRing.Count < TransmitSize) {
            U.TransmitRing.Buffer[U.TransmitRing.Head - 1] = *Bytes++;
            U.TransmitRing.Head = NextTransmitPosition(U.TransmitRing.Head);
            U.TransmitRing.Count = static_cast<std::int16_t>(U.TransmitRing.Count + 1);
            --Size;
        }
        IoWrite(U.IerReg, IoRead(U.IerReg) | IerTransmitEmpty);
        InterruptsOn();
    }
}

void UartPurgeInput() {
    EmptyReceiveRing();
}

void UartPurgeOutput() {
    EmptyTransmitRing();
}

void UartLowerDtr() {
    if (!U.UartOpen) {
        return;
    }
    InterruptsOff();
    IoWrite(U.McrReg, IoRead(U.McrReg) & static_cast<std::uint8_t>(~McrDtr));
    InterruptsOn();
}

void UartRaiseDtr() {
    if (!U.UartOpen) {
        return;
    }
    InterruptsOff();
    IoWrite(U.McrReg, IoRead(U.McrReg) | McrDtr);
    InterruptsOn();
}
