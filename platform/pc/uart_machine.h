#pragma once
// The modelled PC behind platform/pc/io_ports.h, shared by its two sides:
// the processor's (io_ports.cpp: register access, the interrupt flag,
// taking interrupts) and the serial lines' and tests' (uart_model.cpp). Not
// for use outside them.
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <string>
#include <unistd.h>
#include <vector>

#include "platform/pc/io_ports.h"
#include "platform/pc/pic_chip.h"
#include "platform/pc/uart_chip.h"

namespace UartMachine {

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

extern MachineState Machine;

// What this thread is doing on the machine: running a handler, or holding
// it with interrupts off.
struct ThreadState {
    bool RunningHandler = false;
    bool HeldWhileOff = false;
};

// constinit: no dynamic initialisation, so no thread-local wrapper on the
// register access path.
extern thread_local constinit ThreadState ThisThread;

using Lock = std::unique_lock<std::mutex>;

inline void TellWaiting() {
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
inline void LetGoAfterInterruptsOn() {
    if (!ThisThread.RunningHandler && ThisThread.HeldWhileOff) {
        ThisThread.HeldWhileOff = false;
        Machine.Lock.unlock();
    }
}

void RecordText(const char* What, int A, int B);
inline void Record(const char* What, int A = -1, int B = -1) {
    if (Machine.Tracing) [[unlikely]] {
        RecordText(What, A, B);
    }
}

inline void Wake(const UartSlot& Slot) {
    if (Slot.WakeFd >= 0) {
        const std::uint64_t One = 1;
        (void)!::write(Slot.WakeFd, &One, sizeof One);
    }
}

inline bool Present(const UartSlot& Slot) {
    return Slot.Found >= Presence::Wired;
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

inline UartSlot* PortSlot(int Port) {
    return Port >= 1 && Port <= 4 && Present(Machine.Slots[Port - 1]) ? &Machine.Slots[Port - 1]
                                                                      : nullptr;
}

// What a wired UART's line must hear of after a change.
void TellLine(UartSlot& Slot);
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

// Takes every interrupt that can be taken now, one after the other, on this
// thread (io_ports.cpp).
void Deliver();

} // namespace UartMachine
