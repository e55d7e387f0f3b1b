/*
 * Simulates what a program reaches through port I/O: four UART slots, an interrupt controller and
 * the processor's interrupt flag. The program's port and interrupt calls and the line's calls meet
 * under one mutex, Machine. A call that can raise a request ends in Deliver, which runs the
 * handler on the calling thread with Machine released. News for the line goes out by waking its
 * descriptor; the line answers through the UartModel calls, and Changed wakes whoever waits for a
 * handler or a DTR change.
 */
#include "platform/uart_model.h"

#include "platform/io_ports.h"

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <mutex>
#include <thread>
#include <unistd.h>
#include <utility>

#include "platform/uart_line.h"

namespace {

constexpr std::uint16_t PicCommandPort = 0x20;
constexpr std::uint16_t PicMaskPort = 0x21;
// IRQ n goes through vector 8 + n, so IRQ 4 uses vector 0Ch.
constexpr std::uint8_t PicVectorBase = 0x08;
// IRQ 0, 1, 2 and 6 (timer, keyboard, cascade, floppy) on; the rest masked.
constexpr std::uint8_t PicMaskAtStart = 0xB8;
constexpr auto TimerTick = std::chrono::milliseconds(55);

constexpr std::uint16_t SlotBase[4] = {0x3F8, 0x2F8, 0x3E8, 0x2E8};
// Two slots share each IRQ, so a request does not tell which of the two UARTs raised it.
constexpr int SlotIrq[4] = {4, 3, 4, 3};

// Unknown lasts until the first port access. A Scripted slot has no service thread, so nothing
// wakes it or waits for it.
enum class Presence { Unknown, Absent, Wired, Scripted };

struct UartSlot {
    Presence Found = Presence::Unknown;
    UartChip Chip{};
    int WakeFd = -1;         // the line's service thread sleeps on it
    bool SentAsked = false;  // the line was told the transmitter has no room
    bool BytesAsked = false; // the line waits to hear that the receiver took everything
    bool DtrOut = true;      // DTR as the line last saw it
    // DtrSerial numbers the DTR changes handed to the line; DtrDone is the number the line last
    // reported as carried out.
    std::uint32_t DtrSerial = 0;
    std::uint32_t DtrDone = 0;
};

struct PicState {
    std::uint8_t Mask = PicMaskAtStart;
    std::uint8_t InService = 0;
    bool ReadInService = false; // OCW3: reads of 20h give ISR, else IRR
};

struct CpuState {
    bool InterruptsOn = true;
    // Set while Machine is released around a handler, so it is what keeps other threads off the
    // processor during that time.
    std::thread::id Handler{}; // the thread running a handler, if any
    std::uint64_t Served = 0;
};

// Guards all the state below. It is not recursive, and handlers call IoRead and IoWrite, so it
// must be free while one runs.
std::mutex Machine;
// A handler has returned, or the line carried a DTR change out.
std::condition_variable Changed;
UartSlot Slots[4];
PicState Pic;
CpuState Cpu;
InterruptHandler Vectors[256] = {};
bool Tracing = false;
std::vector<std::string> Trace;

using Lock = std::unique_lock<std::mutex>;

// A negative argument is left out: "out", 3F9h and 1 give "out 3F9 01". The caller holds Machine.
void Record(const char* What, int A = -1, int B = -1) {
    if (!Tracing) {
        return;
    }
    char Text[32];
    if (B >= 0) {
        std::snprintf(Text, sizeof Text, "%s %02X %02X", What, A, B);
    } else if (A >= 0) {
        std::snprintf(Text, sizeof Text, "%s %02X", What, A);
    } else {
        std::snprintf(Text, sizeof Text, "%s", What);
    }
    Trace.emplace_back(Text);
}

void Wake(const UartSlot& Slot) {
    if (Slot.WakeFd >= 0) {
        const std::uint64_t One = 1;
        (void)!::write(Slot.WakeFd, &One, sizeof One);
    }
}

bool Present(const UartSlot& Slot) {
    return Slot.Found == Presence::Wired || Slot.Found == Presence::Scripted;
}

// The slot whose eight registers hold Address; the UART is looked for at the
// first access.
UartSlot* SlotAt(std::uint16_t Address, std::uint8_t& Offset) {
    for (int I = 0; I < 4; ++I) {
        if (Address >= SlotBase[I] && Address < SlotBase[I] + 8) {
            UartSlot& Slot = Slots[I];
            if (Slot.Found == Presence::Unknown) {
                std::uint8_t Signals = 0;
                Slot.WakeFd = UartLineOpen(I + 1, Signals);
                // Absent is remembered too, so a failed open is not tried again before a reset.
                Slot.Found = Slot.WakeFd >= 0 ? Presence::Wired : Presence::Absent;
                Slot.Chip = UartChipMake(UartKind::Uart8250, Signals, 4096);
            }
            Offset = static_cast<std::uint8_t>(Address - SlotBase[I]);
            return Present(Slot) ? &Slot : nullptr;
        }
    }
    return nullptr;
}

UartSlot* PortSlot(int Port) {
    return Port >= 1 && Port <= 4 && Present(Slots[Port - 1]) ? &Slots[Port - 1] : nullptr;
}

// Computed from the chips at each call, not latched: a request vanishes as soon as its cause is
// cleared.
std::uint8_t Requests() {
    std::uint8_t Lines = 0;
    for (int I = 0; I < 4; ++I) {
        if (Present(Slots[I]) && UartChipInterrupt(Slots[I].Chip)) {
            Lines |= static_cast<std::uint8_t>(1 << SlotIrq[I]);
        }
    }
    return Lines;
}

// The IRQ to take now: the highest-priority unmasked request, unless one of
// at least its priority is in service.
int NextIrq() {
    const std::uint8_t Asked = Requests() & static_cast<std::uint8_t>(~Pic.Mask);
    for (int Irq = 0; Irq < 8; ++Irq) {
        // Testing in-service before the request keeps an IRQ from interrupting itself. With IRQ 4
        // in service a request on IRQ 3 is still found first; with IRQ 3 in service IRQ 4 must
        // wait.
        if ((Pic.InService & (1 << Irq)) != 0) {
            return -1;
        }
        if ((Asked & (1 << Irq)) != 0) {
            return Irq;
        }
    }
    return -1;
}

// Enters and returns with Machine held but lets go of it around each handler, so callers must
// expect changed state afterwards. Handlers do not nest: a handler's own port write also gets
// here, finds Cpu.Handler set and returns, and the outer loop takes the next request.
void Deliver(Lock& Held) {
    while (Cpu.InterruptsOn && Cpu.Handler == std::thread::id{}) {
        const int Irq = NextIrq();
        if (Irq < 0) {
            return;
        }
        Pic.InService |= static_cast<std::uint8_t>(1 << Irq);
        InterruptHandler Handler = Vectors[PicVectorBase + Irq];
        Cpu.Handler = std::this_thread::get_id();
        Held.unlock();
        if (Handler != nullptr) {
            Handler();
        } else {
            // The end of interrupt clears the in-service bit, which would otherwise block this IRQ
            // and those below it. IoWrite locks Machine itself and lets this thread through as the
            // handler's.
            IoWrite(PicCommandPort, 0x20);
        }
        Held.lock();
        Cpu.Handler = {};
        ++Cpu.Served;
        Changed.notify_all();
    }
}

// A processor operation waits while a handler runs on another thread.
void TakeProcessor(Lock& Held) {
    const std::thread::id Self = std::this_thread::get_id();
    // The handler's own thread passes, or its first port access would wait for itself.
    Changed.wait(Held, [&] { return Cpu.Handler == std::thread::id{} || Cpu.Handler == Self; });
}

void PicCommand(std::uint8_t Value) {
    // Bits 3 and 4 choose the command word; values with bit 4 set are ignored. 0Bh selects ISR
    // reads, 20h ends the highest IRQ in service, and 64h ends IRQ 4 (64h >> 5 = 3, 64h & 7 = 4).
    if ((Value & 0x18) == 0x08) { // OCW3
        if ((Value & 0x02) != 0) {
            Pic.ReadInService = (Value & 0x01) != 0;
        }
    } else if ((Value & 0x18) == 0) { // OCW2
        const int Kind = Value >> 5;
        if (Kind == 1) { // non-specific end of interrupt: the highest in service
            for (int Irq = 0; Irq < 8; ++Irq) {
                if ((Pic.InService & (1 << Irq)) != 0) {
                    Pic.InService &= static_cast<std::uint8_t>(~(1 << Irq));
                    break;
                }
            }
        } else if (Kind == 3) { // specific end of interrupt
            Pic.InService &= static_cast<std::uint8_t>(~(1 << (Value & 7)));
        }
    }
}

// What the line's service thread must hear of after the UART changed.
void TellLine(UartSlot& Slot) {
    if (Slot.Found != Presence::Wired) {
        return;
    }
    // The flag limits this to one wake until UartModelTakeSent clears it.
    if (!Slot.SentAsked && Slot.Chip.Out.size() >= Slot.Chip.OutRoom) {
        Slot.SentAsked = true;
        Wake(Slot);
    }
    if (Slot.BytesAsked && UartChipArrivedWaiting(Slot.Chip) == 0) {
        Slot.BytesAsked = false;
        Wake(Slot);
    }
}

// A register write that changed DTR returns once the line has followed it,
// after the bytes shifted out before it.
void FollowDtr(UartSlot& Slot, Lock& Held) {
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
    // The wait releases Machine, so the line can fetch the bytes and call UartModelDtrDone.
    // Leaving Wired also ends it, or a vanished line would hold the writer forever.
    Changed.wait(Held, [&] { return Slot.DtrDone == Serial || Slot.Found != Presence::Wired; });
}

} // namespace

std::uint8_t IoRead(std::uint16_t Address) {
    Lock Held(Machine);
    TakeProcessor(Held);
    std::uint8_t Value = 0xFF;
    std::uint8_t Offset = 0;
    if (Address == PicCommandPort) {
        // The request bits include masked IRQs; the mask counts only in NextIrq.
        Value = Pic.ReadInService ? Pic.InService : Requests();
    } else if (Address == PicMaskPort) {
        Value = Pic.Mask;
    } else if (UartSlot* Slot = SlotAt(Address, Offset)) {
        Value = UartChipRead(Slot->Chip, Offset);
        TellLine(*Slot);
    }
    // Recorded before Deliver, so the trace shows this read ahead of the accesses of a handler it
    // lets in.
    Record("in", Address, Value);
    Deliver(Held);
    return Value;
}

void IoWrite(std::uint16_t Address, std::uint8_t Value) {
    Lock Held(Machine);
    TakeProcessor(Held);
    Record("out", Address, Value);
    std::uint8_t Offset = 0;
    if (Address == PicCommandPort) {
        PicCommand(Value);
    } else if (Address == PicMaskPort) {
        Pic.Mask = Value;
    } else if (UartSlot* Slot = SlotAt(Address, Offset)) {
        UartChipWrite(Slot->Chip, Offset, Value);
        TellLine(*Slot);
        FollowDtr(*Slot, Held);
    }
    Deliver(Held);
}

void InterruptsOff() {
    Lock Held(Machine);
    // Waits out a handler on another thread, so none is still running there when the flag goes
    // off.
    TakeProcessor(Held);
    Record("cli");
    Cpu.InterruptsOn = false;
}

void InterruptsOn() {
    Lock Held(Machine);
    TakeProcessor(Held);
    Record("sti");
    Cpu.InterruptsOn = true;
    Deliver(Held);
}

InterruptHandler GetInterruptVector(std::uint8_t Vector) {
    Lock Held(Machine);
    TakeProcessor(Held);
    Record("getvec", Vector);
    return Vectors[Vector];
}

void SetInterruptVector(std::uint8_t Vector, InterruptHandler Handler) {
    Lock Held(Machine);
    TakeProcessor(Held);
    Record("setvec", Vector);
    Vectors[Vector] = Handler;
}

void WaitForInterrupt() {
    Lock Held(Machine);
    TakeProcessor(Held);
    Cpu.InterruptsOn = true;
    // Taken before Deliver, so a handler run right here counts and the wait ends at once.
    // Otherwise it lasts one tick at most.
    const std::uint64_t Before = Cpu.Served;
    Deliver(Held);
    Changed.wait_for(Held, TimerTick, [&] { return Cpu.Served != Before; });
}

// The line's calls skip TakeProcessor, so bytes can arrive while a handler runs elsewhere. If none
// does, the handler may run on the line's thread.
void UartModelArrive(int Port, std::string_view Bytes) {
    Lock Held(Machine);
    if (UartSlot* Slot = PortSlot(Port)) {
        UartChipArrive(Slot->Chip, Bytes);
        TellLine(*Slot);
        Deliver(Held);
    }
}

std::string UartModelTakeSent(int Port) {
    Lock Held(Machine);
    UartSlot* Slot = PortSlot(Port);
    if (Slot == nullptr) {
        return {};
    }
    std::string Sent = UartChipTakeSent(Slot->Chip);
    // Cleared before TellLine, so a transmitter that has filled its room again wakes the line
    // anew.
    Slot->SentAsked = false;
    TellLine(*Slot);
    Deliver(Held);
    return Sent;
}

std::string UartModelTakeEverything(int Port) {
    Lock Held(Machine);
    UartSlot* Slot = PortSlot(Port);
    return Slot == nullptr ? std::string() : UartChipTakeEverything(Slot->Chip);
}

void UartModelSetSignals(int Port, std::uint8_t Signals) {
    Lock Held(Machine);
    if (UartSlot* Slot = PortSlot(Port)) {
        UartChipSetLineSignals(Slot->Chip, Signals);
        Deliver(Held);
    }
}

UartModelWork UartModelWorkFor(int Port) {
    Lock Held(Machine);
    UartModelWork Work;
    if (UartSlot* Slot = PortSlot(Port)) {
        Work.Sent = !Slot->Chip.Out.empty();
        Work.WantsBytes = UartChipArrivedWaiting(Slot->Chip) == 0;
        // Arms the wake in TellLine when bytes are still waiting; with none waiting the caller
        // learns it from WantsBytes.
        Slot->BytesAsked = !Work.WantsBytes;
        Work.Dtr = Slot->DtrOut;
        Work.DtrSerial = Slot->DtrSerial;
    }
    return Work;
}

void UartModelDtrDone(int Port, std::uint32_t Serial) {
    Lock Held(Machine);
    if (UartSlot* Slot = PortSlot(Port)) {
        Slot->DtrDone = Serial;
        Changed.notify_all();
    }
}

void UartModelLineGone(int Port) {
    Lock Held(Machine);
    if (UartSlot* Slot = PortSlot(Port)) {
        // The UART stays present to the program, with its registers kept, but nothing is sent to
        // the line any more.
        Slot->Found = Presence::Scripted;
        Slot->WakeFd = -1;
        Changed.notify_all();
    }
}

void UartModelReset() {
    // Done before Machine is taken, so calls from the line that need it can still finish.
    UartLineCloseAll();
    Lock Held(Machine);
    for (UartSlot& Slot : Slots) {
        Slot = UartSlot{};
    }
    Pic = PicState{};
    Cpu = CpuState{};
    for (InterruptHandler& Vector : Vectors) {
        Vector = nullptr;
    }
    Tracing = false;
    Trace.clear();
}

void UartModelScripted(int Port, UartKind Kind, std::size_t OutRoom) {
    Lock Held(Machine);
    // Port must be 1 to 4, as it indexes the array directly. Setting Found here keeps SlotAt from
    // opening a real line.
    UartSlot& Slot = Slots[Port - 1];
    Slot = UartSlot{};
    Slot.Found = Presence::Scripted;
    Slot.Chip = UartChipMake(Kind, MsrCts | MsrDsr | MsrCarrier, OutRoom);
}

void UartModelTraceStart() {
    Lock Held(Machine);
    Tracing = true;
    Trace.clear();
}

std::vector<std::string> UartModelTraceTake() {
    Lock Held(Machine);
    Tracing = false;
    // Hands the lines over and leaves the trace empty.
    return std::exchange(Trace, {});
}
