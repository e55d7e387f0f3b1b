#include "platform/pc/uart_model.h"

#include "platform/pc/io_ports.h"

#include <bit>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <mutex>
#include <unistd.h>
#include <utility>

#include "platform/pc/pic_chip.h"
#include "platform/pc/uart_line.h"

namespace {

constexpr std::uint16_t PicCommandPort = 0x20;
constexpr std::uint16_t PicMaskPort = 0x21;
constexpr std::uint8_t PicVectorBase = 0x08;
constexpr auto TimerTick = std::chrono::milliseconds(55);
// What a line takes from the transmitter before it must be emptied; it is
// asked to take them when half full, so the transmitter seldom waits.
constexpr std::size_t LineRoom = 4096;
constexpr std::size_t LineAsksAt = LineRoom / 2;

// A UART is there when Wired or Scripted.
enum class Presence { Unknown, Absent, Wired, Scripted };

struct UartSlot {
    Presence Found = Presence::Unknown;
    UartChip Chip{};
    int WakeFd = -1;         // the line's service thread sleeps on it
    bool SentAsked = false;  // the line was told the transmitter has no room
    bool BytesAsked = false; // the line waits to hear that the receiver took everything
    bool DtrOut = true;      // DTR as the line last saw it
    std::uint32_t DtrSerial = 0;
    std::uint32_t DtrDone = 0;
};

// The 8259 and the request lines into it.
struct PicState {
    PicChip Chip;
    std::uint8_t Asking = 0;  // the UARTs whose outputs were up when last looked at (bit 0: port 1)
    std::uint8_t Changed = 0; // the UARTs changed since
};

struct CpuState {
    bool InterruptsOn = true;
    std::uint64_t Served = 0;
};

// The machine: the UARTs, the interrupt controller, the processor's state.
// A handler runs holding it, so nothing else touches the machine until the
// handler returns, and no second handler starts meanwhile. A thread that
// turns interrupts off holds it until it turns them on again: the line
// waits meanwhile, as an interrupt would.
struct MachineState {
    std::mutex Lock;
    // A handler has returned, or the line carried a DTR change out; told
    // only while someone waits.
    std::condition_variable Changed;
    int Waiting = 0;
    UartSlot Slots[4];
    PicState Pic;
    CpuState Cpu;
    InterruptHandler Vectors[256] = {};
    bool Tracing = false;
    std::vector<std::string> Trace;
};

MachineState Machine;

// What this thread is doing on the machine: running a handler, or holding
// it with interrupts off.
struct ThreadState {
    bool RunningHandler = false;
    bool HeldWhileOff = false;
};

thread_local ThreadState ThisThread;

using Lock = std::unique_lock<std::mutex>;

void TellWaiting() {
    if (Machine.Waiting > 0) {
        Machine.Changed.notify_all();
    }
}

// The machine held for one operation: taken here, unless this thread holds
// it already (running a handler, or with interrupts off).
struct Hold {
    bool Own = !ThisThread.RunningHandler && !ThisThread.HeldWhileOff;
    Hold() {
        if (Own) {
            Machine.Lock.lock();
        }
    }
    ~Hold() {
        if (Own) {
            Machine.Lock.unlock();
        }
    }
    Hold(const Hold&) = delete;
    Hold& operator=(const Hold&) = delete;
    // Waits until Done, giving the machine up meanwhile; not inside a
    // handler, which cannot wait.
    template <typename Predicate> void WaitUntil(Predicate Done) {
        if (ThisThread.RunningHandler) {
            return;
        }
        Lock Held(Machine.Lock, std::adopt_lock);
        ++Machine.Waiting;
        Machine.Changed.wait(Held, Done);
        --Machine.Waiting;
        Held.release();
    }
    template <typename Predicate> void WaitUntil(Predicate Done, std::chrono::milliseconds Most) {
        if (ThisThread.RunningHandler) {
            return;
        }
        Lock Held(Machine.Lock, std::adopt_lock);
        ++Machine.Waiting;
        Machine.Changed.wait_for(Held, Most, Done);
        --Machine.Waiting;
        Held.release();
    }
};

// Interrupts are on again: a thread that held the machine for them lets go.
void LetGoAfterInterruptsOn() {
    if (!ThisThread.RunningHandler && ThisThread.HeldWhileOff) {
        ThisThread.HeldWhileOff = false;
        Machine.Lock.unlock();
    }
}

[[gnu::noinline]] void RecordText(const char* What, int A, int B) {
    char Text[32];
    if (B >= 0) {
        std::snprintf(Text, sizeof Text, "%s %02X %02X", What, A, B);
    } else if (A >= 0) {
        std::snprintf(Text, sizeof Text, "%s %02X", What, A);
    } else {
        std::snprintf(Text, sizeof Text, "%s", What);
    }
    Machine.Trace.emplace_back(Text);
}

inline void Record(const char* What, int A = -1, int B = -1) {
    if (Machine.Tracing) [[unlikely]] {
        RecordText(What, A, B);
    }
}

void Wake(const UartSlot& Slot) {
    if (Slot.WakeFd >= 0) {
        const std::uint64_t One = 1;
        (void)!::write(Slot.WakeFd, &One, sizeof One);
    }
}

bool Present(const UartSlot& Slot) {
    return Slot.Found >= Presence::Wired;
}

// Looks for the UART of a slot: the first access to its base asks the line
// service for the port's line.
[[gnu::noinline]] void Probe(int Index) {
    UartSlot& Slot = Machine.Slots[Index];
    std::uint8_t Signals = 0;
    Slot.WakeFd = UartLineOpen(Index + 1, Signals);
    Slot.Found = Slot.WakeFd >= 0 ? Presence::Wired : Presence::Absent;
    Slot.Chip = UartChipMake(UartKind::Uart8250, Signals, LineRoom);
}

// The slot of the port whose eight registers hold Address, or -1.
inline int SlotIndex(std::uint16_t Address) {
    switch (Address & 0xFFF8) {
    case 0x3F8:
        return 0;
    case 0x2F8:
        return 1;
    case 0x3E8:
        return 2;
    case 0x2E8:
        return 3;
    default:
        return -1;
    }
}

UartSlot* PortSlot(int Port) {
    return Port >= 1 && Port <= 4 && Present(Machine.Slots[Port - 1]) ? &Machine.Slots[Port - 1]
                                                                      : nullptr;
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

// What a wired UART's line must hear of after a change.
[[gnu::noinline]] void TellLine(UartSlot& Slot) {
    if (!Slot.SentAsked && Slot.Chip.Out.size() >= LineAsksAt) {
        Slot.SentAsked = true;
        Wake(Slot);
    }
    if (Slot.BytesAsked && UartChipArrivedWaiting(Slot.Chip) == 0) {
        Slot.BytesAsked = false;
        Wake(Slot);
    }
}

// After every change to a UART.
inline void AfterChange(int Index) {
    UartSlot& Slot = Machine.Slots[Index];
    Machine.Pic.Changed |= static_cast<std::uint8_t>(1 << Index);
    if (Slot.Found == Presence::Wired &&
        ((!Slot.SentAsked && Slot.Chip.Out.size() >= LineAsksAt) ||
         (Slot.BytesAsked && Slot.Chip.InNext == Slot.Chip.In.size()))) {
        TellLine(Slot);
    }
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

// Takes every interrupt that can be taken now, one after the other, on this
// thread.
void Deliver() {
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

void UartModelArrive(int Port, std::string_view Bytes) {
    Hold H;
    if (UartSlot* Slot = PortSlot(Port)) {
        UartChipArrive(Slot->Chip, Bytes);
        AfterChange(Port - 1);
        Deliver();
    }
}

std::string UartModelTakeSent(int Port, std::string Spare) {
    Hold H;
    UartSlot* Slot = PortSlot(Port);
    if (Slot == nullptr) {
        return {};
    }
    std::string Sent = UartChipTakeSent(Slot->Chip, std::move(Spare));
    Slot->SentAsked = false;
    AfterChange(Port - 1);
    Deliver();
    return Sent;
}

std::string UartModelTakeEverything(int Port) {
    Hold H;
    UartSlot* Slot = PortSlot(Port);
    if (Slot == nullptr) {
        return {};
    }
    std::string Sent = UartChipTakeEverything(Slot->Chip);
    AfterChange(Port - 1);
    return Sent;
}

void UartModelSetSignals(int Port, std::uint8_t Signals) {
    Hold H;
    if (UartSlot* Slot = PortSlot(Port)) {
        UartChipSetLineSignals(Slot->Chip, Signals);
        AfterChange(Port - 1);
        Deliver();
    }
}

UartModelWork UartModelWorkFor(int Port) {
    Hold H;
    UartModelWork Work;
    if (UartSlot* Slot = PortSlot(Port)) {
        Work.Sent = !Slot->Chip.Out.empty();
        Work.WantsBytes = UartChipArrivedWaiting(Slot->Chip) == 0;
        Slot->BytesAsked = !Work.WantsBytes;
        Work.Dtr = Slot->DtrOut;
        Work.DtrSerial = Slot->DtrSerial;
    }
    return Work;
}

void UartModelDtrDone(int Port, std::uint32_t Serial) {
    Hold H;
    if (UartSlot* Slot = PortSlot(Port)) {
        Slot->DtrDone = Serial;
        TellWaiting();
    }
}

void UartModelLineGone(int Port) {
    Hold H;
    if (UartSlot* Slot = PortSlot(Port)) {
        Slot->Found = Presence::Scripted;
        Slot->WakeFd = -1;
        TellWaiting();
    }
}

void UartModelHalt() {
    LetGoAfterInterruptsOn();
}

void UartModelReset() {
    LetGoAfterInterruptsOn();
    UartLineCloseAll();
    Hold H;
    for (UartSlot& Slot : Machine.Slots) {
        Slot = UartSlot{};
    }
    Machine.Pic = PicState{};
    Machine.Cpu = CpuState{};
    for (InterruptHandler& Vector : Machine.Vectors) {
        Vector = nullptr;
    }
    Machine.Tracing = false;
    Machine.Trace.clear();
}

void UartModelScripted(int Port, UartKind Kind, std::size_t OutRoom) {
    Hold H;
    UartSlot& Slot = Machine.Slots[Port - 1];
    Slot = UartSlot{};
    Slot.Found = Presence::Scripted;
    Slot.Chip = UartChipMake(Kind, MsrCts | MsrDsr | MsrCarrier, OutRoom);
}

void UartModelTraceStart() {
    Hold H;
    Machine.Tracing = true;
    Machine.Trace.clear();
}

std::vector<std::string> UartModelTraceTake() {
    Hold H;
    Machine.Tracing = false;
    return std::exchange(Machine.Trace, {});
}
