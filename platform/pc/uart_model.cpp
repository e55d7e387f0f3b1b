/*
 * Gives the serial side of the modelled UARTs its entry points, all working on the one shared
 * Machine. A call that changes a chip takes a Hold, finds the slot of its port, changes the chip
 * and then runs AfterChange; where the change can raise an interrupt, Deliver follows. A line's
 * service thread asks UartModelWorkFor what to do, and the flags SentAsked and BytesAsked let
 * TellLine wake it once per need instead of once per byte.
 */
#include "platform/pc/uart_model.h"

#include <cstdio>
#include <utility>

#include "platform/pc/uart_line.h"
#include "platform/pc/uart_machine.h"

namespace UartMachine {

MachineState Machine;
thread_local constinit ThreadState ThisThread;

// A negative A or B means that operand is absent. %02X is a minimum width, so ("out", 0x3F9, 0)
// gives "out 3F9 00" with all three address digits.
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

[[gnu::noinline]] void TellLine(UartSlot& Slot) {
    // SentAsked stays set until UartModelTakeSent clears it, so further bytes beyond LineAsksAt
    // cause no second wake.
    if (!Slot.SentAsked && Slot.Chip.Out.size() >= LineAsksAt) {
        Slot.SentAsked = true;
        Wake(Slot);
    }
    if (Slot.BytesAsked && UartChipArrivedWaiting(Slot.Chip) == 0) {
        Slot.BytesAsked = false;
        Wake(Slot);
    }
}

} // namespace UartMachine

using namespace UartMachine;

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
    // Clearing this lets TellLine wake the thread again the next time Out fills to LineAsksAt.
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
        // Bytes still waiting mean the thread should not read more yet; this asks TellLine for a
        // wake once the chip has taken them.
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
        // The same state as a scripted port, with no descriptor left to wake.
        Slot->Found = Presence::Scripted;
        Slot->WakeFd = -1;
        TellWaiting();
    }
}

void UartModelHalt() {
    LetGoAfterInterruptsOn();
}

void UartModelReset() {
    // The machine is let go and the lines are closed before the Hold is taken: a service thread
    // needs the machine itself in order to stop.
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
