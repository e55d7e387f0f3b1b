// The machine behind the I/O ports: what answers at which address, the
// interrupt controller, and when and where an interrupt is taken. The UARTs
// are scripted: the test plays the line.
#include "platform/pc/uart_model.h"

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <functional>
#include <gtest/gtest.h>
#include <thread>

#include "platform/pc/io_ports.h"

namespace {

constexpr std::uint16_t Com1 = 0x3F8;
constexpr std::uint8_t Irq4Vector = 0x0C;

// What the test handler saw; it runs on whatever thread takes the interrupt.
std::atomic<int> Entries = 0;
std::atomic<int> Depth = 0;
std::atomic<int> DeepestDepth = 0;
int Sends = 0;
std::thread::id LastThread;
std::string Received;
std::function<void()> DuringHandler;

// Serves every cause of COM1 until IIR reports none, then ends the interrupt.
void ServeAll() {
    ++Entries;
    DeepestDepth = std::max(DeepestDepth.load(), ++Depth);
    LastThread = std::this_thread::get_id();
    if (DuringHandler) {
        DuringHandler();
    }
    for (std::uint8_t Iir = IoRead(Com1 + 2); (Iir & 1) == 0; Iir = IoRead(Com1 + 2)) {
        if (Iir == 0x04) {
            Received += static_cast<char>(IoRead(Com1));
        } else if (Iir == 0x02 && Sends < 3) {
            ++Sends;
            IoWrite(Com1, '!'); // raises the transmitter-empty cause again, inside the handler
        } else if (Iir == 0x02) {
            IoWrite(Com1 + 1, 0x01);
        }
    }
    --Depth;
    IoWrite(0x20, 0x20);
}

// One byte per entry, then the end of interrupt.
void ServeOne() {
    ++Entries;
    if (IoRead(Com1 + 2) == 0x04) {
        Received += static_cast<char>(IoRead(Com1));
    }
    IoWrite(0x20, 0x20);
}

// Takes the interrupt, ends it never.
void ServeWithoutEnd() {
    ++Entries;
    IoRead(Com1);
}

class UartModel : public ::testing::Test {
  protected:
    void SetUp() override {
        UartModelReset();
        Entries = Depth = DeepestDepth = 0;
        Sends = 0;
        LastThread = {};
        Received.clear();
        DuringHandler = nullptr;
    }
    void TearDown() override { UartModelReset(); }
    // COM1 scripted, received-data interrupt enabled, OUT2 on, IRQ 4 unmasked.
    void OpenCom1(InterruptHandler Handler) {
        UartModelScripted(1);
        SetInterruptVector(Irq4Vector, Handler);
        IoWrite(Com1 + 1, 0x01);
        IoWrite(Com1 + 4, 0x0B);
        IoWrite(0x21, IoRead(0x21) & ~0x10);
    }
};

TEST_F(UartModel, AddressesWithoutAUartReadFFh) {
    for (const char* Name : {"QUORIX_COM1", "QUORIX_COM2", "QUORIX_COM3", "QUORIX_COM4"}) {
        unsetenv(Name);
    }
    setenv("QUORIX_COM3", "/dev/null", 1); // a line, but not one for the UART
    for (std::uint16_t Base : {0x3F8, 0x2F8, 0x3E8, 0x2E8}) {
        for (std::uint16_t Offset = 0; Offset < 8; ++Offset) {
            IoWrite(Base + Offset, 0x00);
            EXPECT_EQ(IoRead(Base + Offset), 0xFF) << std::hex << Base + Offset;
        }
    }
    unsetenv("QUORIX_COM3");
    EXPECT_EQ(IoRead(0x378), 0xFF);
    // The interrupt controller: the mask as a PC leaves it, kept as written.
    EXPECT_EQ(IoRead(0x21), 0xB8);
    IoWrite(0x21, 0x5A);
    EXPECT_EQ(IoRead(0x21), 0x5A);
}

TEST_F(UartModel, InterruptTakenOnTheCallingThreadOnceEveryGateIsOpen) {
    struct Gate {
        const char* What;
        std::function<void()> Close;
        std::function<void()> Open;
    };
    const Gate Gates[] = {
        {"received data not enabled", [] { IoWrite(Com1 + 1, 0x00); },
         [] { IoWrite(Com1 + 1, 0x01); }},
        {"OUT2 off", [] { IoWrite(Com1 + 4, 0x03); }, [] { IoWrite(Com1 + 4, 0x0B); }},
        {"IRQ 4 masked", [] { IoWrite(0x21, 0xB8); }, [] { IoWrite(0x21, 0xA8); }},
        {"interrupts off", [] { InterruptsOff(); }, [] { InterruptsOn(); }},
    };
    for (const Gate& G : Gates) {
        SCOPED_TRACE(G.What);
        SetUp();
        OpenCom1(ServeAll);
        G.Close();
        UartModelArrive(1, "a");
        EXPECT_EQ(Entries, 0);
        G.Open();
        EXPECT_EQ(Entries, 1); // at once, within the call that opened the gate
        EXPECT_EQ(LastThread, std::this_thread::get_id());
        EXPECT_EQ(Received, "a");
    }
}

TEST_F(UartModel, HandlerIsNeverReenteredAndAUartStillAskingIsServedAgain) {
    // The handler's own writes raise new causes: served by the same entry,
    // never by a nested one.
    OpenCom1(ServeAll);
    IoWrite(Com1 + 1, 0x03);
    EXPECT_EQ(DeepestDepth, 1);
    EXPECT_EQ(UartModelTakeSent(1), "!!!");
    // A handler that takes one byte per entry is entered once per byte.
    SetUp();
    OpenCom1(ServeOne);
    UartModelArrive(1, "xyz");
    EXPECT_EQ(Entries, 3);
    EXPECT_EQ(Received, "xyz");
    // Without an end of interrupt, IRQ 4 stays in service and nothing more is
    // taken; OCW3 shows it in ISR.
    SetUp();
    OpenCom1(ServeWithoutEnd);
    UartModelArrive(1, "pq");
    EXPECT_EQ(Entries, 1);
    IoWrite(0x20, 0x0B);
    EXPECT_EQ(IoRead(0x20), 0x10);
    IoWrite(0x20, 0x0A);
    EXPECT_EQ(IoRead(0x20), 0x10); // IRR: COM1 still asks
    IoWrite(0x20, 0x64);           // a specific end of interrupt for IRQ 4
    EXPECT_EQ(Entries, 2);
}

TEST_F(UartModel, WhatArrivesFromAnotherThreadInterruptsThere) {
    OpenCom1(ServeAll);
    std::thread::id LineThread;
    std::thread([&] {
        LineThread = std::this_thread::get_id();
        UartModelArrive(1, "1");
    }).join();
    EXPECT_EQ(Received, "1");
    EXPECT_EQ(LastThread, LineThread);
    // While this thread has interrupts off the line waits, as it would for
    // an interrupt; then what it brings is taken.
    InterruptsOff();
    std::thread Late([] { UartModelArrive(1, "2"); });
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_EQ(Entries, 1);
    InterruptsOn();
    Late.join();
    EXPECT_EQ(Received, "12");
    // Arrived while the UART could not ask (OUT2 off): taken here, at once,
    // when this thread's write lets it ask.
    IoWrite(Com1 + 4, 0x03);
    UartModelArrive(1, "3");
    IoWrite(Com1 + 4, 0x0B);
    EXPECT_EQ(Received, "123");
    EXPECT_EQ(LastThread, std::this_thread::get_id());
}

TEST_F(UartModel, ProcessorWaitsWhileAHandlerRunsElsewhere) {
    std::atomic<bool> InHandler = false;
    std::atomic<bool> HandlerDone = false;
    DuringHandler = [&] {
        InHandler = true;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        HandlerDone = true;
    };
    OpenCom1(ServeAll);
    std::thread Line([] { UartModelArrive(1, "w"); });
    while (!InHandler) {
        std::this_thread::yield();
    }
    // Every processor operation of this thread waits for the handler's end.
    InterruptsOff();
    EXPECT_TRUE(HandlerDone);
    InterruptsOn();
    Line.join();
    EXPECT_EQ(Received, "w");
}

TEST_F(UartModel, HaltEndsWithTheNextInterrupt) {
    OpenCom1(ServeAll);
    std::atomic<bool> Sent = false;
    std::thread Line([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        Sent = true;
        UartModelArrive(1, "h");
    });
    InterruptsOff();
    while (Entries == 0) {
        WaitForInterrupt();
    }
    EXPECT_TRUE(Sent);
    Line.join();
    // With nothing to come, the timer's tick ends the wait.
    WaitForInterrupt();
    EXPECT_EQ(Received, "h");
}

TEST_F(UartModel, EmptyVectorTakesOneInterruptAndMasksTheLine) {
    // A cause enabled and pending with no handler installed: the stand-in is
    // entered once, masks IRQ 4 and ends the interrupt, and the call that let
    // the interrupt through comes back. The UART still asks (IRR) and is
    // served once its handler is there and the line is unmasked.
    OpenCom1(nullptr);
    UartModelTraceStart();
    UartModelArrive(1, "z");
    const std::vector<std::string> Stand = UartModelTraceTake();
    const std::vector<std::string> Expected = {"out 21 B8", "out 20 20"};
    EXPECT_EQ(Stand, Expected);
    EXPECT_EQ(IoRead(0x21) & 0x10, 0x10);
    IoWrite(0x20, 0x0A);
    EXPECT_EQ(IoRead(0x20), 0x10);
    IoWrite(0x20, 0x0B);
    EXPECT_EQ(IoRead(0x20), 0x00); // nothing left in service
    SetInterruptVector(Irq4Vector, ServeAll);
    IoWrite(0x21, IoRead(0x21) & ~0x10);
    EXPECT_EQ(Entries, 1);
    EXPECT_EQ(Received, "z");
}

} // namespace
