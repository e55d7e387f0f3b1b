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

bool UartOpen = false;

// The open port's registers.
std::uint16_t DataReg = 0;
std::uint16_t IerReg = 0;
std::uint16_t IirReg = 0;
std::uint16_t LcrReg = 0;
std::uint16_t McrReg = 0;
std::uint16_t LsrReg = 0;
std::uint16_t MsrReg = 0;
std::uint8_t Vector = 0;
std::uint8_t IrqMask = 0;

struct SavedUartState {
    std::uint8_t SavedIer = 0;
    std::uint8_t SavedMcr = 0;
    std::uint8_t SavedPicMask = 0;
    InterruptHandler SavedVector = nullptr;
};
SavedUartState Saved;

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
ReceiveRingState ReceiveRing;
TransmitRingState TransmitRing;

std::uint16_t NextReceivePosition(std::uint16_t Position) {
    return Position == ReceiveSize ? 1 : static_cast<std::uint16_t>(Position + 1);
}

std::int16_t NextTransmitPosition(std::int16_t Position) {
    return Position == TransmitSize ? 1 : static_cast<std::int16_t>(Position + 1);
}

void EmptyReceiveRing() {
    InterruptsOff();
    ReceiveRing.Count = 0;
    ReceiveRing.Head = 1;
    ReceiveRing.Tail = 1;
    InterruptsOn();
}

void EmptyTransmitRing() {
    InterruptsOff();
    TransmitRing.Count = 0;
    TransmitRing.Head = 1;
    TransmitRing.Tail = 1;
    InterruptsOn();
}

void StoreReceived(std::uint8_t Ch) {
    if (ReceiveRing.Count < ReceiveSize) {
        ReceiveRing.Buffer[ReceiveRing.Head - 1] = Ch;
        ReceiveRing.Head = NextReceivePosition(ReceiveRing.Head);
        ReceiveRing.Count = static_cast<std::uint16_t>(ReceiveRing.Count + 1);
    }
}

void SendNext() {
    if (TransmitRing.Count <= 0) {
        // Nothing left: no more transmitter interrupts until PortSend.
        IoWrite(IerReg, IoRead(IerReg) & static_cast<std::uint8_t>(~IerTransmitEmpty));
    } else if ((IoRead(LsrReg) & LsrThrEmpty) != 0) {
        IoWrite(DataReg, TransmitRing.Buffer[TransmitRing.Tail - 1]);
        TransmitRing.Tail = NextTransmitPosition(TransmitRing.Tail);
        TransmitRing.Count = static_cast<std::int16_t>(TransmitRing.Count - 1);
    }
}

// One entry serves every pending cause: it loops until IIR reports none.
void PortInterruptHandler() {
    std::uint8_t Iir = IoRead(IirReg);
    while ((Iir & IirNoneBit) == 0) {
        switch (UartCauseOf(Iir)) {
        case UartCause::ReceivedData:
            StoreReceived(IoRead(DataReg));
            break;
        case UartCause::TransmitEmpty:
            SendNext();
            break;
        case UartCause::ModemStatus:
            IoRead(MsrReg); // the read clears the condition
            break;
        case UartCause::LineStatus:
            IoRead(LsrReg); // errors and breaks are ignored
            break;
        }
        Iir = IoRead(IirReg);
    }
    IoWrite(PicCommand, EndOfInterrupt);
}

} // namespace

UartCause UartCauseOf(std::uint8_t Iir) {
    return static_cast<UartCause>((Iir & 0x06) >> 1);
}

void UartOpenPort(std::uint16_t Port, std::uint16_t& Result) {
    if (UartOpen) {
        Result = PortAlreadyOpen;
        return;
    }
    if (Port < 1 || Port > 4) {
        Result = PortBadNumber;
        return;
    }
    const PortEntry& Entry = PortTable[Port - 1];
    DataReg = Entry.Base;
    IerReg = Entry.Base + 1;
    IirReg = Entry.Base + 2;
    LcrReg = Entry.Base + 3;
    McrReg = Entry.Base + 4;
    LsrReg = Entry.Base + 5;
    MsrReg = Entry.Base + 6;
    Vector = Entry.Vector;
    IrqMask = static_cast<std::uint8_t>(1 << Entry.Irq);

    Saved.SavedIer = IoRead(IerReg);
    IoWrite(IerReg, 0);
    if (IoRead(IerReg) != 0) {
        Result = PortNoUart;
        return;
    }
    // The port's IRQ stays masked while it is set up.
    InterruptsOff();
    Saved.SavedPicMask = IoRead(PicMask);
    IoWrite(PicMask, Saved.SavedPicMask | IrqMask);
    InterruptsOn();

    EmptyTransmitRing();
    EmptyReceiveRing();

    Saved.SavedVector = GetInterruptVector(Vector);
    SetInterruptVector(Vector, PortInterruptHandler);
    UartOpen = true;

    IoWrite(LcrReg, LcrEightNoneOne);
    // DTR as it was; RTS and OUT2 (the UART's interrupt line) on; OUT1 and
    // loopback off.
    InterruptsOff();
    Saved.SavedMcr = IoRead(McrReg);
    IoWrite(McrReg, (Saved.SavedMcr & McrDtr) | McrRtsOut2);
    InterruptsOn();
    // Received data only: PortSend turns the transmitter interrupt on.
    IoWrite(IerReg, IerReceivedData);

    InterruptsOff();
    IoWrite(PicMask, IoRead(PicMask) & static_cast<std::uint8_t>(~IrqMask));
    InterruptsOn();
}

void UartClosePort() {
    if (!UartOpen) {
        return;
    }
    UartOpen = false;
    IoWrite(McrReg, Saved.SavedMcr);
    IoWrite(IerReg, Saved.SavedIer);
    // Only this port's bit goes back; the others stay as they are now.
    InterruptsOff();
    IoWrite(PicMask, (IoRead(PicMask) & static_cast<std::uint8_t>(~IrqMask)) |
                         (Saved.SavedPicMask & IrqMask));
    InterruptsOn();
    SetInterruptVector(Vector, Saved.SavedVector);
}

bool UartCarrier() {
    return UartOpen && (IoRead(MsrReg) & MsrCarrier) != 0;
}

bool UartInputEmpty() {
    return !UartOpen || ReceiveRing.Count == 0;
}

std::uint8_t UartReceive() {
    if (!UartOpen || ReceiveRing.Count == 0) {
        return 0;
    }
    InterruptsOff();
    const std::uint8_t Ch = ReceiveRing.Buffer[ReceiveRing.Tail - 1];
    ReceiveRing.Tail = NextReceivePosition(ReceiveRing.Tail);
    ReceiveRing.Count = static_cast<std::uint16_t>(ReceiveRing.Count - 1);
    InterruptsOn();
    return Ch;
}

bool UartCanSend() {
    if (!UartOpen || TransmitRing.Count < TransmitSize) {
        return true;
    }
    // The ring is full: the processor halts until the handler has run (or
    // the next timer tick). Tested with interrupts off, so that the handler
    // cannot take a byte between the test and the halt.
    InterruptsOff();
    if (TransmitRing.Count < TransmitSize) {
        InterruptsOn();
        return true;
    }
    WaitForInterrupt();
    return TransmitRing.Count < TransmitSize;
}

bool UartOutputDrained() {
    return !UartOpen || TransmitRing.Count == 0;
}

void UartSend(std::uint8_t Ch) {
    UartSendBlock(&Ch, 1);
}

void UartSendBlock(const std::uint8_t* Bytes, std::size_t Size) {
    while (UartOpen && Size > 0) {
        while (!UartCanSend()) {
        }
        InterruptsOff();
        while (Size > 0 && TransmitRing.Count < TransmitSize) {
            TransmitRing.Buffer[TransmitRing.Head - 1] = *Bytes++;
            TransmitRing.Head = NextTransmitPosition(TransmitRing.Head);
            TransmitRing.Count = static_cast<std::int16_t>(TransmitRing.Count + 1);
            --Size;
        }
        IoWrite(IerReg, IoRead(IerReg) | IerTransmitEmpty);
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
    if (!UartOpen) {
        return;
    }
    InterruptsOff();
    IoWrite(McrReg, IoRead(McrReg) & static_cast<std::uint8_t>(~McrDtr));
    InterruptsOn();
}

void UartRaiseDtr() {
    if (!UartOpen) {
        return;
    }
    InterruptsOff();
    IoWrite(McrReg, IoRead(McrReg) | McrDtr);
    InterruptsOn();
}
