// The modelled 8250 against the chip's documented behaviour, register by
// register, with the test as the line.
#include "platform/pc/uart_chip.h"

#include <gtest/gtest.h>
#include <string>

namespace {

constexpr std::uint8_t Connected = MsrCts | MsrDsr | MsrCarrier;

UartChip Chip(std::size_t OutRoom = 4096, UartKind Kind = UartKind::Uart8250) {
    return UartChipMake(Kind, Connected, OutRoom);
}

std::uint8_t Read(UartChip& C, std::uint8_t Offset) {
    return UartChipRead(C, Offset);
}

void Write(UartChip& C, std::uint8_t Offset, std::uint8_t Value) {
    UartChipWrite(C, Offset, Value);
}

TEST(UartChip, InterruptPrioritiesAndWhatClearsEach) {
    UartChip C = Chip();
    Write(C, UartIer, 0x0F);
    // Loopback: two bytes sent overrun the receiver; the modem inputs switch
    // to the control outputs, so DCD (from OUT2, off) changes.
    Write(C, UartMcr, McrLoop | McrRts | McrDtr);
    Write(C, UartData, 'a');
    Write(C, UartData, 'b');
    struct Step {
        std::uint8_t Iir;
        std::uint8_t ClearingRead; // UartIir: the IIR read itself clears it
    };
    const Step Steps[] = {
        {0x06, UartLsr},  // line status: overrun
        {0x04, UartData}, // received data
        {0x02, UartIir},  // transmitter empty
        {0x00, UartMsr},  // modem status: delta DCD
        {0x01, UartIir},  // nothing pending
    };
    for (const Step& S : Steps) {
        EXPECT_EQ(Read(C, UartIir), S.Iir);
        if (S.ClearingRead == UartLsr) {
            EXPECT_EQ(Read(C, UartLsr) & (LsrOverrun | LsrDataReady), LsrOverrun | LsrDataReady);
        } else if (S.ClearingRead == UartData) {
            EXPECT_EQ(Read(C, UartData), 'b'); // the overrun destroyed 'a'
        } else if (S.ClearingRead == UartMsr) {
            EXPECT_EQ(Read(C, UartMsr), MsrCts | MsrDsr | 0x08);
        }
    }
    // Causes not enabled in IER are never reported.
    Write(C, UartData, 'c');
    Write(C, UartIer, IerModemStatus);
    EXPECT_EQ(Read(C, UartIir), 0x01);
    EXPECT_EQ(Read(C, UartLsr) & LsrDataReady, LsrDataReady);
}

TEST(UartChip, TransmitterEmptyIsRearmedAndClearedAsOnTheChip) {
    // The line holds one byte: the second waits in the shift register, the
    // third in the holding register.
    UartChip C = Chip(1);
    EXPECT_EQ(Read(C, UartLsr) & (LsrThrEmpty | LsrTransmitterEmpty),
              LsrThrEmpty | LsrTransmitterEmpty);
    // Enabling the interrupt with the holding register empty raises it at
    // once; reading IIR clears it; enabling it again raises it again.
    Write(C, UartIer, IerTransmitEmpty);
    EXPECT_EQ(Read(C, UartIir), 0x02);
    EXPECT_EQ(Read(C, UartIir), 0x01);
    Write(C, UartIer, IerTransmitEmpty);
    EXPECT_EQ(Read(C, UartIir), 0x02);
    // Each byte that moves on to the shift register empties the holding
    // register again.
    Write(C, UartData, '1');
    Write(C, UartData, '2');
    EXPECT_EQ(Read(C, UartLsr) & (LsrThrEmpty | LsrTransmitterEmpty), LsrThrEmpty);
    EXPECT_EQ(Read(C, UartIir), 0x02);
    // A write to THR clears the cause; with the shift register busy it stays clear.
    Write(C, UartIer, IerTransmitEmpty);
    Write(C, UartData, '3');
    EXPECT_EQ(Read(C, UartIir), 0x01);
    EXPECT_EQ(Read(C, UartLsr) & (LsrThrEmpty | LsrTransmitterEmpty), 0);
    // The line takes the first byte: the others move on, and THRE comes back.
    EXPECT_EQ(UartChipTakeSent(C), "1");
    EXPECT_EQ(Read(C, UartIir), 0x02);
    EXPECT_EQ(UartChipTakeSent(C), "2");
    EXPECT_EQ(UartChipTakeEverything(C), "3");
    EXPECT_EQ(Read(C, UartLsr) & (LsrThrEmpty | LsrTransmitterEmpty),
              LsrThrEmpty | LsrTransmitterEmpty);
    // Switching the interrupt off drops a pending one.
    Write(C, UartIer, 0);
    EXPECT_EQ(Read(C, UartIir), 0x01);
}

TEST(UartChip, CarrierAndItsDeltaBit) {
    UartChip C = Chip();
    EXPECT_EQ(Read(C, UartMsr), Connected); // no deltas at power-on
    Write(C, UartIer, IerModemStatus);
    EXPECT_EQ(Read(C, UartIir), 0x01);
    UartChipSetLineSignals(C, MsrCts | MsrDsr);
    EXPECT_EQ(Read(C, UartIir), 0x00);
    EXPECT_EQ(Read(C, UartMsr), MsrCts | MsrDsr | 0x08);
    EXPECT_EQ(Read(C, UartMsr), MsrCts | MsrDsr); // reading cleared the delta
    EXPECT_EQ(Read(C, UartIir), 0x01);
    // The same signals again change nothing; a ring counts at its end only.
    UartChipSetLineSignals(C, MsrCts | MsrDsr);
    UartChipSetLineSignals(C, MsrCts | MsrDsr | MsrRing);
    EXPECT_EQ(Read(C, UartMsr), MsrCts | MsrDsr | MsrRing);
    UartChipSetLineSignals(C, Connected);
    EXPECT_EQ(Read(C, UartMsr), Connected | 0x08 | 0x04);
}

TEST(UartChip, LoopbackKeepsTheLineOut) {
    UartChip C = Chip();
    Write(C, UartMcr, McrLoop | McrOut2 | McrOut1);
    // The modem inputs follow the control outputs: OUT1 is RI, OUT2 is DCD.
    EXPECT_EQ(Read(C, UartMsr) & 0xF0, MsrRing | MsrCarrier);
    // What is sent comes back at once and never reaches the line, whose own
    // bytes wait; DTR and the interrupt output are held inactive.
    UartChipArrive(C, "y");
    Write(C, UartIer, IerReceived);
    Write(C, UartData, 'L');
    EXPECT_EQ(Read(C, UartIir), 0x04);
    EXPECT_FALSE(UartChipInterrupt(C));
    EXPECT_FALSE(UartChipDtr(C));
    EXPECT_EQ(Read(C, UartData), 'L');
    EXPECT_EQ(Read(C, UartLsr) & LsrDataReady, 0);
    EXPECT_EQ(UartChipTakeSent(C), "");
    // Out of loopback, the line's byte comes in.
    Write(C, UartMcr, McrOut2 | McrDtr);
    EXPECT_TRUE(UartChipDtr(C));
    EXPECT_TRUE(UartChipInterrupt(C));
    EXPECT_EQ(Read(C, UartData), 'y');
}

TEST(UartChip, LineBytesEnterOneAtATimeAndNeverOverrun) {
    UartChip C = Chip();
    Write(C, UartIer, IerReceived);
    EXPECT_FALSE(UartChipInterrupt(C)); // OUT2 off: the output stays low
    UartChipArrive(C, "ab");
    UartChipArrive(C, "c");
    EXPECT_EQ(UartChipArrivedWaiting(C), 2u);
    Write(C, UartMcr, McrOut2);
    EXPECT_TRUE(UartChipInterrupt(C));
    std::string Got;
    while ((Read(C, UartLsr) & LsrDataReady) != 0) {
        Got += static_cast<char>(Read(C, UartData));
    }
    EXPECT_EQ(Got, "abc");
    EXPECT_EQ(Read(C, UartLsr) & LsrOverrun, 0);
    EXPECT_FALSE(UartChipInterrupt(C));
}

TEST(UartChip, DivisorLatchScratchAndFifoControl) {
    UartChip C = Chip();
    Write(C, UartIer, IerReceived);
    Write(C, UartLcr, 0x83);
    Write(C, UartData, 0x0C);
    Write(C, UartIer, 0x00);
    EXPECT_EQ(Read(C, UartData), 0x0C);
    EXPECT_EQ(Read(C, UartIer), 0x00);
    Write(C, UartLcr, 0x03);
    EXPECT_EQ(C.Divisor, 0x000C);
    EXPECT_EQ(Read(C, UartIer), IerReceived); // IER itself was left alone
    EXPECT_EQ(UartChipTakeSent(C), "");       // and nothing was sent
    EXPECT_EQ(Read(C, UartScratch), 0xFF);    // an 8250 has no scratch register
    // FIFO control: an 8250 ignores it, a 16550 reports an enabled FIFO in IIR.
    Write(C, UartIir, 0x01);
    EXPECT_EQ(Read(C, UartIir), 0x01);
    UartChip F = Chip(4096, UartKind::Uart16550);
    Write(F, UartIir, 0x01);
    EXPECT_EQ(Read(F, UartIir), 0xC1);
    Write(F, UartIer, IerReceived);
    UartChipArrive(F, "z");
    EXPECT_EQ(Read(F, UartIir), 0xC4);
}

} // namespace
