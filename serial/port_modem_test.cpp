// The port module over a modem line the test plays itself, swapped into the
// caller's line table (platform/line/line_ops.h): a carrier that drops while
// the line stays open, DTR that reaches the modem without hanging it up,
// and flow control switched off - what a pseudo-terminal cannot show. Both
// back ends, the FOSSIL service and the built-in UART driver, over the same
// line.
#include "serial/port.h"

#include <chrono>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <mutex>
#include <string>
#include <thread>
#include <unistd.h>

#include "platform/line/line_ops.h"
#include "platform/pc/uart_model.h"

namespace {

// The modem: what the caller sent and has not been read, what reached him,
// the modem lines. The UART's line service reads it from its own thread.
struct Modem {
    std::mutex Lock;
    bool Open = false;
    LineUser User = LineUser::Fossil;
    std::string In;
    std::string Out;
    bool Carrier = true;
    bool Dtr = true;
    int DtrChanges = 0;
    int FlowBits = -1;
    int Wake[2] = {-1, -1}; // readable while bytes from the caller wait
};

Modem Line;
LineUser Wanted = LineUser::Fossil;

using Held = std::lock_guard<std::mutex>;

bool Open(std::uint16_t Index, LineUser User) {
    Held H(Line.Lock);
    if (Line.Open || Index != 0 || User != Wanted) {
        return false;
    }
    Line.Open = true;
    Line.User = User;
    return true;
}
void Close() {
    Held H(Line.Lock);
    Line.Open = false;
}
void Nothing() {}
std::size_t Read(std::uint8_t* Buffer, std::size_t Size) {
    Held H(Line.Lock);
    const std::size_t Got = Line.In.copy(reinterpret_cast<char*>(Buffer), Size);
    Line.In.erase(0, Got);
    char Drained[64];
    while (Line.In.empty() && ::read(Line.Wake[0], Drained, sizeof Drained) > 0) {
    }
    return Got;
}
void Write(const std::uint8_t* Bytes, std::size_t Size) {
    Held H(Line.Lock);
    if (Line.Carrier) {
        Line.Out.append(reinterpret_cast<const char*>(Bytes), Size);
    }
}
void Wait(int Ms) {
    std::this_thread::sleep_for(std::chrono::milliseconds(Ms));
}
bool Carrier() {
    Held H(Line.Lock);
    return Line.Carrier;
}
LineSignals Signals() {
    Held H(Line.Lock);
    return {.Carrier = Line.Carrier, .Cts = true, .Dsr = true, .Ring = false};
}
void SetDtr(bool Raise) {
    Held H(Line.Lock);
    Line.DtrChanges += Line.Dtr != Raise;
    Line.Dtr = Raise;
}
bool Yes() {
    return true;
}
bool No() {
    return false;
}
void SetFlowControl(std::uint8_t Bits) {
    Held H(Line.Lock);
    Line.FlowBits = Bits;
}
int PollFd() {
    return Line.Wake[0];
}

constexpr LineOpsTable ModemLine = {
    .Open = Open,
    .Close = Close,
    .RestoreSettings = Nothing,
    .Read = Read,
    .Write = Write,
    .Wait = Wait,
    .Carrier = Carrier,
    .Signals = Signals,
    .SetDtr = SetDtr,
    .OutputEmpty = Yes,
    .PurgeInput = Nothing,
    .PurgeOutput = Nothing,
    .SetFlowControl = SetFlowControl,
    .Gone = No,
    .PollFd = PollFd,
    .IsSocket = No,
};

void Arrive(const std::string& Bytes) {
    Held H(Line.Lock);
    Line.In += Bytes;
    (void)!::write(Line.Wake[1], "x", 1);
}

void SetCarrier(bool On) {
    Held H(Line.Lock);
    Line.Carrier = On;
}

std::string Sent() {
    Held H(Line.Lock);
    return Line.Out;
}

// Waits for what a back end hands on in its own time (the UART's line
// service thread), two seconds at most.
template <typename Done> bool Eventually(Done Test) {
    for (int I = 0; I < 400 && !Test(); ++I) {
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return Test();
}

class PortModem : public ::testing::TestWithParam<LineUser> {
  protected:
    void SetUp() override {
        UartModelReset();
        Line.Open = false;
        Line.In.clear();
        Line.Out.clear();
        Line.Carrier = Line.Dtr = true;
        Line.DtrChanges = 0;
        Line.FlowBits = -1;
        ASSERT_EQ(::pipe2(Line.Wake, O_NONBLOCK | O_CLOEXEC), 0);
        Wanted = GetParam();
        LineOps = ModemLine;
    }
    void TearDown() override {
        PortClose();
        UartModelReset();
        LineOps = LineOpsLinux;
        ::close(Line.Wake[0]);
        ::close(Line.Wake[1]);
    }
};

TEST_P(PortModem, CarrierDtrAndBytesReachTheModem) {
    std::uint16_t Result = 99;
    // The FOSSIL service is asked first; a "uart:" line is the UART's.
    PortOpen(1, Result, true);
    ASSERT_EQ(Result, PortOpened);
    EXPECT_TRUE(Line.Open);
    EXPECT_EQ(Line.User, GetParam());
    // Neither back end holds output back for XON/XOFF or CTS.
    EXPECT_EQ(Line.FlowBits, 0xF0);
    EXPECT_TRUE(PortCarrier());

    Arrive("hi");
    std::string Got;
    EXPECT_TRUE(Eventually([&] {
        while (!PortInputEmpty()) {
            Got += static_cast<char>(PortReceive());
        }
        return Got == "hi";
    })) << Got;
    const std::string Text = "hello, caller";
    PortSendBlock(reinterpret_cast<const std::uint8_t*>(Text.data()), Text.size());
    EXPECT_TRUE(Eventually([] { return PortOutputDrained(); }));
    EXPECT_TRUE(Eventually([&] { return Sent() == Text; })) << Sent();

    // A hang-up's DTR drop reaches the modem, which keeps its line open.
    PortLowerDtr();
    EXPECT_TRUE(Eventually([] { return !Line.Dtr; }));
    PortRaiseDtr();
    EXPECT_TRUE(Eventually([] { return Line.Dtr; }));
    EXPECT_EQ(Line.DtrChanges, 2);
    EXPECT_TRUE(Line.Open);

    // The carrier drops with the line still open: the port sees it go.
    SetCarrier(false);
    EXPECT_TRUE(Eventually([] { return !PortCarrier(); }));
    SetCarrier(true);
    EXPECT_TRUE(Eventually([] { return PortCarrier(); }));

    // The FOSSIL service lets the line go at its de-initialise; the UART's
    // line stays wired to it until the machine goes (the program's end).
    PortClose();
    EXPECT_EQ(Line.Open, GetParam() == LineUser::Uart);
    UartModelReset();
    EXPECT_FALSE(Line.Open);
}

INSTANTIATE_TEST_SUITE_P(BackEnds, PortModem, ::testing::Values(LineUser::Fossil, LineUser::Uart),
                         [](const ::testing::TestParamInfo<LineUser>& Info) {
                             return std::string(Info.param == LineUser::Fossil ? "Fossil" : "Uart");
                         });

} // namespace
