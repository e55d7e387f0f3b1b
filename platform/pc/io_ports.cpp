#include "platform/pc/io_ports.h"

#include <bit>

#include "platform/pc/uart_line.h"
#include "platform/pc/uart_machine.h"

using namespace UartMachine;

namespace {

// Looks for the UART of a slot: the first access to its base asks the line
// service for the port's line.
[[gnu::noinline]] void Probe(int Index) {
    UartSlot& Slot = Machine.Slots[Index];
    std::uint8_t Signals = 0;
    Slot.WakeFd = UartLineOpen(Index + 1, Signals);
    Slot.Found = Slot.WakeFd >= 0 ? Presence::Wired : Presence::Absent;
    Slot.Chip = UartChipMake(UartKind::Uart8250, Signals, LineRoom);
}

// The IRQ lines as the UARTs' interrupt outputs drive them now; an output
// is looked at again only after its UART changed.
std::uint8_t IrqLines() {
    while (Machine.Pic.Changed != 0) {
        const int I = std::countr_zero(Machine.Pic.Changed);
        const std::uint8_t Bit = static_cast<std::uint8_t>(1 << I);
        Machine.Pic.Changed &= static_cast<std::uint8_t>(~Bit);
        const bool Up = Present(Machine.Slots[I]) && UartChipInterrupt(Machine.Slots[I].Chip);
        Machine.Pic.Asking = Up ? (Machine.Pic.Asking | Bit)
                                : (Machine.Pic.Asking & static_cast<std::uint8_t>(~Bit));
    }
    // Ports 1 and 3 drive IRQ 4, ports 2 and 4 IRQ 3.
    return static_cast<std::uint8_t>(((Machine.Pic.Asking & 0x05) != 0 ? 0x10 : 0) |
                                     ((Machine.Pic.Asking & 0x0A) != 0 ? 0x08 : 0));
}

// The IRQ to take now, or -1.
int NextIrq() {
    return PicChipNextIrq(Machine.Pic.Chip, IrqLines());
}

[[gnu::always_inline]] inline std::uint8_t ReadHeld(std::uint16_t Address) {
    std::uint8_t Value = 0xFF;
    if (const int Index = SlotIndex(Address); Index >= 0) {
        if (Machine.Slots[Index].Found == Presence::Unknown) [[unlikely]] {
            Probe(Index);
        }
        if (Present(Machine.Slots[Index])) {
            Value = UartChipRead(Machine.Slots[Index].Chip, static_cast<std::uint8_t>(Address & 7));
            AfterChange(Index);
        }
    } else if (Address == PicCommandPort) {
        Value = PicChipReadCommand(Machine.Pic.Chip, IrqLines());
    } else if (Address == PicMaskPort) {
        Value = Machine.Pic.Chip.Mask;
    }
    Record("in", Address, Value);
    return Value;
}

// Returns the slot of the UART whose MCR was written, or -1.
[[gnu::always_inline]] inline int WriteHeld(std::uint16_t Address, std::uint8_t Value) {
    Record("out", Address, Value);
    if (const int Index = SlotIndex(Address); Index >= 0) {
        if (Machine.Slots[Index].Found == Presence::Unknown) [[unlikely]] {
            Probe(Index);
        }
        if (Present(Machine.Slots[Index])) {
            const std::uint8_t Offset = static_cast<std::uint8_t>(Address & 7);
            UartChipWrite(Machine.Slots[Index].Chip, Offset, Value);
            AfterChange(Index);
            return Offset == UartMcr ? Index : -1;
        }
    } else if (Address == PicCommandPort) {
        PicChipCommand(Machine.Pic.Chip, Value);
    } else if (Address == PicMaskPort) {
        Machine.Pic.Chip.Mask = Value;
    }
    return -1;
}

} // namespace

void UartMachine::Deliver() {
    if (ThisThread.RunningHandler) {
        return;
    }
    while (Machine.Cpu.InterruptsOn) {
        const int Irq = NextIrq();
        if (Irq < 0) {
            return;
        }
        PicChipAcknowledge(Machine.Pic.Chip, Irq);
        InterruptHandler Handler = Machine.Vectors[PicVectorBase + Irq];
        ThisThread.RunningHandler = true;
        if (Handler != nullptr) {
            Handler();
        } else {
            // A PC's default handler: the request is level-triggered, so an
            // end of interrupt alone would take it again at once, for ever.
            // The line is masked, as that handler masks it, then ended.
            WriteHeld(PicMaskPort, static_cast<std::uint8_t>(Machine.Pic.Chip.Mask | (1 << Irq)));
            WriteHeld(PicCommandPort, 0x20);
        }
        ThisThread.RunningHandler = false;
        Machine.Cpu.InterruptsOn = true; // the return from the interrupt restores the flags
        ++Machine.Cpu.Served;
        TellWaiting();
    }
}

namespace {

// A register write that changed DTR returns once the line has followed it,
// after the bytes shifted out before it. (A handler's own change is carried
// out after the handler returns.)
void FollowDtr(UartSlot& Slot, Hold& H) {
    const bool Dtr = UartChipDtr(Slot.Chip);
    if (Dtr == Slot.DtrOut) {
        return;
    }
    Slot.DtrOut = Dtr;
    if (Slot.Found != Presence::Wired) {
        return;
    }
    const std::uint32_t Serial = ++Slot.DtrSerial;
    Wake(Slot);
    H.WaitUntil([&] { return Slot.DtrDone == Serial || Slot.Found != Presence::Wired; });
}

// Everything but a found UART's registers accessed by a thread that holds
// the machine already.
[[gnu::noinline]] std::uint8_t IoReadSlow(std::uint16_t Address) {
    Hold H;
    const std::uint8_t Value = ReadHeld(Address);
    if (!ThisThread.HeldWhileOff) {
        Deliver();
    }
    return Value;
}

[[gnu::noinline]] void IoWriteSlow(std::uint16_t Address, std::uint8_t Value) {
    Hold H;
    if (const int Index = WriteHeld(Address, Value); Index >= 0) {
        FollowDtr(Machine.Slots[Index], H);
    }
    if (!ThisThread.HeldWhileOff) {
        Deliver();
    }
}

// The UART at Address when it was found already and this thread holds the
// machine (inside a handler, or with interrupts off, nothing can be taken
// after the access).
inline int HeldUartAt(std::uint16_t Address) {
    if (!ThisThread.RunningHandler && !ThisThread.HeldWhileOff) {
        return -1;
    }
    const int Index = SlotIndex(Address);
    return Index >= 0 && Present(Machine.Slots[Index]) ? Index : -1;
}

} // namespace

std::uint8_t IoRead(std::uint16_t Address) {
    if (const int Index = HeldUartAt(Address); Index >= 0) [[likely]] {
        const std::uint8_t Value = UartChipRead(Machine.Slots[Index].Chip, Address & 7);
        AfterChange(Index);
        Record("in", Address, Value);
        return Value;
    }
    return IoReadSlow(Address);
}

void IoWrite(std::uint16_t Address, std::uint8_t Value) {
    if (const int Index = HeldUartAt(Address); Index >= 0 && (Address & 7) != UartMcr) [[likely]] {
        Record("out", Address, Value);
        UartChipWrite(Machine.Slots[Index].Chip, Address & 7, Value);
        AfterChange(Index);
        return;
    }
    if (Address == PicCommandPort && (ThisThread.RunningHandler || ThisThread.HeldWhileOff)) {
        // The handler's end of interrupt: taking the next one is Deliver's.
        Record("out", Address, Value);
        PicChipCommand(Machine.Pic.Chip, Value);
        return;
    }
    IoWriteSlow(Address, Value);
}

void InterruptsOff() {
    if (!ThisThread.RunningHandler && !ThisThread.HeldWhileOff) {
        Machine.Lock.lock();
        ThisThread.HeldWhileOff = true;
    }
    Record("cli");
    Machine.Cpu.InterruptsOn = false;
}

void InterruptsOn() {
    {
        Hold H;
        Record("sti");
        Machine.Cpu.InterruptsOn = true;
        Deliver();
    }
    LetGoAfterInterruptsOn();
}

InterruptHandler GetInterruptVector(std::uint8_t Vector) {
    Hold H;
    Record("getvec", Vector);
    return Machine.Vectors[Vector];
}

void SetInterruptVector(std::uint8_t Vector, InterruptHandler Handler) {
    Hold H;
    Record("setvec", Vector);
    Machine.Vectors[Vector] = Handler;
}

void WaitForInterrupt() {
    {
        Hold H;
        Machine.Cpu.InterruptsOn = true;
        const std::uint64_t Before = Machine.Cpu.Served;
        Deliver();
        H.WaitUntil([&] { return Machine.Cpu.Served != Before; }, TimerTick);
    }
    LetGoAfterInterruptsOn();
}
