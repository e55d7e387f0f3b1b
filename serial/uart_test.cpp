// The built-in UART driver, register by register, against the modelled
// machine with a scripted line: the test plays the caller's side of COM1.
// Reached through the port module with no FOSSIL asked.
#include "serial/uart.h"

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <gtest/gtest.h>
#include <string>
#include <thread>
#include <vector>

#include "platform/pc/io_ports.h"
#include "platform/pc/uart_model.h"
#include "serial/port.h"

namespace {

using Trace = std::vector<std::string>;

void Untouched() {}

class Uart : public ::testing::Test {
  protected:
    void SetUp() override {
        UartModelReset();
        unsetenv("QUORIX_COM2");
        UartModelScripted(1);
        SetInterruptVector(0x0C, Untouched);
    }
    void TearDown() override {
        PortClose();
        UartModelReset();
    }
    static std::uint16_t Open(std::uint16_t Port) {
        std::uint16_t Result = 99;
        PortOpen(Port, Result, false);
        return Result;
    }
    static std::string Pattern(std::size_t Size, int Seed) {
        std::string Bytes;
        for (std::size_t I = 0; I < Size; ++I) {
            Bytes += static_cast<char>((I * 7 + static_cast<std::size_t>(Seed)) % 256);
        }
        return Bytes;
    }
    static std::string ReceiveAll() {
        std::string Got;
        while (!PortInputEmpty()) {
            Got += static_cast<char>(PortReceive());
        }
        return Got;
    }
};

TEST_F(Uart, OpenAndCloseFollowTheirStepsAndRestoreOnlyWhatIsTheirs) {
    UartModelTraceStart();
    ASSERT_EQ(Open(1), PortOpened);
    const Trace Opening = {
        "in 3F9 00",  "out 3F9 00", "in 3F9 00",                      // a UART answers
        "cli",        "in 21 B8",   "out 21 B8",  "sti",              // IRQ 4 masked for the set-up
        "cli",        "sti",        "cli",        "sti",              // both rings emptied
        "getvec 0C",  "setvec 0C",  "out 3FB 03",                     // handler in, 8N1
        "cli",        "in 3FC 03",  "out 3FC 0B", "sti",              // DTR kept, RTS and OUT2 on
        "out 3F9 01", "cli",        "in 21 B8",   "out 21 A8", "sti", // IRQ 4 unmasked
    };
    EXPECT_EQ(UartModelTraceTake(), Opening);
    EXPECT_NE(GetInterruptVector(0x0C), Untouched);
    // A second open changes nothing.
    UartModelTraceStart();
    EXPECT_EQ(Open(1), PortAlreadyOpen);
    EXPECT_EQ(UartModelTraceTake(), Trace());
    // Meanwhile someone else unmasks IRQ 0 and masks IRQ 3: the close puts
    // back IRQ 4's bit only, then MCR, IER and the vector.
    IoWrite(0x21, 0xA9);
    UartModelTraceStart();
    PortClose();
    const Trace Closing = {
        "out 3FC 03", "out 3F9 00", "cli", "in 21 A9", "out 21 B9", "sti", "setvec 0C",
    };
    EXPECT_EQ(UartModelTraceTake(), Closing);
    EXPECT_EQ(GetInterruptVector(0x0C), Untouched);
    // Closed twice: nothing more.
    UartModelTraceStart();
    PortClose();
    EXPECT_EQ(UartModelTraceTake(), Trace());
}

TEST_F(Uart, OpenRefusesBadNumbersAndAMissingUart) {
    struct Case {
        std::uint16_t Port;
        std::uint16_t Result;
        Trace Steps;
    };
    const Case Cases[] = {
        {0, PortBadNumber, {}},
        {5, PortBadNumber, {}},
        // No UART at 2F8h: IER written 0, read back FFh, and nothing else.
        {2, PortNoUart, {"in 2F9 FF", "out 2F9 00", "in 2F9 FF"}},
    };
    for (const Case& C : Cases) {
        SCOPED_TRACE(C.Port);
        UartModelTraceStart();
        EXPECT_EQ(Open(C.Port), C.Result);
        EXPECT_EQ(UartModelTraceTake(), C.Steps);
        EXPECT_FALSE(PortCarrier());
    }
    // None of them left the driver open.
    EXPECT_EQ(Open(1), PortOpened);
}

TEST_F(Uart, ClosedPortAnswersWithoutTouchingTheUart) {
    UartModelTraceStart();
    EXPECT_FALSE(PortCarrier());
    EXPECT_TRUE(PortInputEmpty());
    EXPECT_EQ(PortReceive(), 0);
    EXPECT_TRUE(PortCanSend());
    EXPECT_TRUE(PortOutputDrained());
    PortSend('x');
    PortLowerDtr();
    PortRaiseDtr();
    PortClose();
    EXPECT_EQ(UartModelTraceTake(), Trace());
    // The purges empty the idle rings, with interrupts off.
    UartModelTraceStart();
    PortPurgeInput();
    PortPurgeOutput();
    EXPECT_EQ(UartModelTraceTake(), Trace({"cli", "sti", "cli", "sti"}));
}

TEST_F(Uart, ReceiveRingKeeps5120BytesAndDropsTheNext) {
    ASSERT_EQ(Open(1), PortOpened);
    EXPECT_EQ(PortReceive(), 0); // nothing waiting
    const std::string Sent = Pattern(5121, 3);
    UartModelArrive(1, Sent);
    EXPECT_FALSE(PortInputEmpty());
    EXPECT_EQ(PortReceive(), static_cast<std::uint8_t>(Sent[0]));
    // One place is free again: the next byte is stored.
    UartModelArrive(1, "N");
    EXPECT_EQ(ReceiveAll(), Sent.substr(1, 5119) + "N");
    EXPECT_EQ(PortReceive(), 0);
}

TEST_F(Uart, BothRingsWrapManyTimesInOrder) {
    ASSERT_EQ(Open(1), PortOpened);
    for (int Round = 0; Round < 30; ++Round) {
        const std::string Bytes = Pattern(3001, Round);
        UartModelArrive(1, Bytes);
        ASSERT_EQ(ReceiveAll(), Bytes) << Round;
    }
    // With IRQ 4 masked the bytes wait in the ring, 1 to 16 at a time; once
    // unmasked the handler sends them all.
    const std::uint8_t Mask = IoRead(0x21);
    for (int Round = 0; Round < 100; ++Round) {
        const std::string Bytes = Pattern(static_cast<std::size_t>(Round % 16 + 1), Round);
        IoWrite(0x21, Mask | 0x10);
        for (char Ch : Bytes) {
            PortSend(static_cast<std::uint8_t>(Ch));
        }
        EXPECT_EQ(PortOutputDrained(), false);
        IoWrite(0x21, Mask);
        EXPECT_TRUE(PortOutputDrained());
        ASSERT_EQ(UartModelTakeSent(1), Bytes) << Round;
    }
}

TEST_F(Uart, SendWaitsWhileSixteenBytesWait) {
    ASSERT_EQ(Open(1), PortOpened);
    const std::uint8_t Mask = IoRead(0x21);
    IoWrite(0x21, Mask | 0x10);
    const std::string Bytes = Pattern(17, 1);
    for (int I = 0; I < 16; ++I) {
        EXPECT_TRUE(PortCanSend());
        PortSend(static_cast<std::uint8_t>(Bytes[I]));
    }
    EXPECT_FALSE(PortCanSend());
    std::atomic<bool> Unmasked = false;
    std::thread Other([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(30));
        Unmasked = true;
        IoWrite(0x21, Mask);
    });
    PortSend(static_cast<std::uint8_t>(Bytes[16]));
    EXPECT_TRUE(Unmasked);
    Other.join();
    EXPECT_EQ(UartModelTakeSent(1), Bytes);
}

TEST_F(Uart, CanSendAnswersAtOnceWithAFullRing) {
    // Sixteen bytes wait behind a masked IRQ: the test tells it without
    // touching the machine (no interrupt bracket, no halt for the handler).
    ASSERT_EQ(Open(1), PortOpened);
    const std::uint8_t Mask = IoRead(0x21);
    IoWrite(0x21, Mask | 0x10);
    for (char Ch : Pattern(16, 2)) {
        PortSend(static_cast<std::uint8_t>(Ch));
    }
    UartModelTraceStart();
    const auto Start = std::chrono::steady_clock::now();
    for (int I = 0; I < 3; ++I) {
        EXPECT_FALSE(PortCanSend());
    }
    const auto Took = std::chrono::steady_clock::now() - Start;
    EXPECT_EQ(UartModelTraceTake(), Trace());
    // One halt would have been the timer's tick, 55 ms.
    EXPECT_LT(Took, std::chrono::milliseconds(50));
    IoWrite(0x21, Mask);
    EXPECT_TRUE(PortCanSend());
    EXPECT_EQ(UartModelTakeSent(1), Pattern(16, 2));
}

TEST_F(Uart, CarrierAndDtrThroughTheModemRegisters) {
    ASSERT_EQ(Open(1), PortOpened);
    EXPECT_TRUE(PortCarrier());
    UartModelSetSignals(1, MsrCts | MsrDsr);
    EXPECT_FALSE(PortCarrier());
    UartModelSetSignals(1, MsrCts | MsrDsr | MsrCarrier);
    EXPECT_TRUE(PortCarrier());
    UartModelTraceStart();
    PortLowerDtr();
    EXPECT_FALSE(UartModelWorkFor(1).Dtr);
    PortRaiseDtr();
    EXPECT_TRUE(UartModelWorkFor(1).Dtr);
    EXPECT_EQ(UartModelTraceTake(), Trace({"cli", "in 3FC 0B", "out 3FC 0A", "sti", "cli",
                                           "in 3FC 0A", "out 3FC 0B", "sti"}));
}

TEST_F(Uart, FifoBitsLeftOnByAnotherProgramAreIgnored) {
    struct Case {
        std::uint8_t Iir;
        UartCause Cause;
    };
    const Case Cases[] = {
        {0x00, UartCause::ModemStatus},  {0x02, UartCause::TransmitEmpty},
        {0x04, UartCause::ReceivedData}, {0x06, UartCause::LineStatus},
        {0xC4, UartCause::ReceivedData}, {0xC2, UartCause::TransmitEmpty},
        {0xCC, UartCause::ReceivedData}, // a 16550's character time-out
        {0xC6, UartCause::LineStatus},
    };
    for (const Case& C : Cases) {
        EXPECT_EQ(UartCauseOf(C.Iir), C.Cause) << static_cast<int>(C.Iir);
    }
    // A 16550 whose FIFO was left enabled: every byte arrives and leaves.
    UartModelReset();
    UartModelScripted(1, UartKind::Uart16550);
    IoWrite(0x3FA, 0x01);
    ASSERT_EQ(Open(1), PortOpened);
    UartModelArrive(1, "fifo");
    EXPECT_EQ(ReceiveAll(), "fifo");
    for (char Ch : std::string("sent")) {
        PortSend(static_cast<std::uint8_t>(Ch));
    }
    EXPECT_EQ(UartModelTakeSent(1), "sent");
}

} // namespace
