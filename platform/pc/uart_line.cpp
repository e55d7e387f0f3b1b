#include "platform/pc/uart_line.h"

#include <atomic>
#include <cstdlib>
#include <poll.h>
#include <string>
#include <sys/eventfd.h>
#include <thread>
#include <unistd.h>

#include "platform/line/line_ops.h"
#include "platform/os/idle.h"
#include "platform/os/signals.h"
#include "platform/pc/uart_model.h"

namespace {

// A serial device's carrier wakes no poll, nor does a hang-up signal: they
// are looked at this often.
constexpr int LineWaitMs = 50;
constexpr std::size_t ReadSize = 4096;

struct LineService {
    int Port = 0; // 0: no line open
    int WakeFd = -1;
    std::thread Thread;
    std::atomic<bool> Stop = false;
    std::uint32_t DtrApplied = 0;
    std::uint8_t Signals = 0;
    std::string Sent;
    // Tells the idle wait that input or a carrier change came in; made
    // once, kept for the run.
    int NotifyFd = -1;
};

LineService Service;

void Signal(int Fd) {
    const std::uint64_t One = 1;
    (void)!::write(Fd, &One, sizeof One);
}

void Write(const std::string& Bytes) {
    LineOps.Write(reinterpret_cast<const std::uint8_t*>(Bytes.data()), Bytes.size());
}

void Drain(int Fd) {
    std::uint64_t Count = 0;
    (void)!::read(Fd, &Count, sizeof Count);
}

std::uint8_t SignalsNow() {
    const LineSignals Now = LineOps.Signals();
    return static_cast<std::uint8_t>((Now.Cts ? MsrCts : 0) | (Now.Dsr ? MsrDsr : 0) |
                                     (Now.Ring ? MsrRing : 0) | (Now.Carrier ? MsrCarrier : 0));
}

void FollowSignals(LineService& S) {
    const std::uint8_t Now = SignalsNow();
    if (Now != S.Signals) {
        S.Signals = Now;
        UartModelSetSignals(S.Port, Now);
        Signal(S.NotifyFd);
    }
}

// One round: what was shifted out goes to the line, then a DTR change (so
// the bytes before it reach the caller), the modem signals, and the bytes
// the line has for the receiver. True when more bytes may be waiting at once.
bool ServeOnce(LineService& S, bool Readable) {
    const UartModelWork Work = UartModelWorkFor(S.Port);
    if (Work.Sent) {
        // The buffer of the last batch goes back to the UART to be filled again.
        S.Sent = UartModelTakeSent(S.Port, std::move(S.Sent));
        Write(S.Sent);
    }
    if (Work.DtrSerial != S.DtrApplied) {
        LineOps.SetDtr(Work.Dtr);
        S.DtrApplied = Work.DtrSerial;
        // Before the write that changed DTR returns: the carrier it reads
        // next already follows the hang-up.
        FollowSignals(S);
        UartModelDtrDone(S.Port, Work.DtrSerial);
    }
    bool More = false;
    if (Readable && Work.WantsBytes) {
        std::uint8_t Buffer[ReadSize];
        const std::size_t Got = LineOps.Read(Buffer, sizeof Buffer);
        if (Got > 0) {
            UartModelArrive(S.Port, {reinterpret_cast<const char*>(Buffer), Got});
            Signal(S.NotifyFd);
        }
        More = Got == sizeof Buffer;
    }
    FollowSignals(S);
    return More;
}

void Serve(LineService& S) {
    bool Readable = false;
    while (!S.Stop) {
        if (ServeOnce(S, Readable)) {
            continue;
        }
        const UartModelWork Work = UartModelWorkFor(S.Port);
        const int LineFd = LineOps.PollFd();
        pollfd Waits[2] = {{S.WakeFd, POLLIN, 0}, {LineFd, 0, 0}};
        if (Work.WantsBytes) {
            Waits[1].events = static_cast<short>(POLLIN | (LineOps.IsSocket() ? POLLRDHUP : 0));
        }
        // What the transmitter shifts out meanwhile waits for the line to be
        // full, a wait of the door, or the end of this one: the line takes
        // it in batches.
        ::poll(Waits, LineFd >= 0 ? 2 : 1, LineWaitMs);
        if ((Waits[0].revents & POLLIN) != 0) {
            Drain(S.WakeFd);
        }
        Readable = LineFd >= 0 && Waits[1].revents != 0;
    }
}

} // namespace

int UartLineOpen(int Port, std::uint8_t& Signals) {
    if (Service.Port != 0 || !LineOps.Open(static_cast<std::uint16_t>(Port - 1), LineUser::Uart)) {
        return -1;
    }
    // An 8250 has no flow control of its own.
    LineOps.SetFlowControl(0xF0);
    if (Service.NotifyFd < 0) {
        Service.NotifyFd = ::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
    }
    const int WakeFd = ::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
    // Without its wake-ups no service thread could be told anything: the
    // line goes back and the port has none.
    if (Service.NotifyFd < 0 || WakeFd < 0) {
        if (WakeFd >= 0) {
            ::close(WakeFd);
        }
        LineOps.Close();
        return -1;
    }
    Service.WakeFd = WakeFd;
    Service.Port = Port;
    Service.Stop = false;
    Service.DtrApplied = 0;
    Service.Signals = Signals = SignalsNow();
    Service.Thread = std::thread(Serve, std::ref(Service));
    // However the program ends, the thread is stopped before the line goes;
    // the waits hand what was shifted out to the line and hear what came in.
    static const bool AtExit = std::atexit(UartLineCloseAll) == 0;
    (void)AtExit;
    TerminalsHold({.Restore = UartLineCloseAll, .RestoreInSignal = nullptr});
    IdleWatchLine({.Flush = UartLineFlush,
                   .Pending = nullptr,
                   .PollFd = UartLinePollFd,
                   .Events = POLLIN,
                   .Woken = UartLineQuiet});
    return Service.WakeFd;
}

void UartLineFlush() {
    if (Service.Port != 0 && UartModelWorkFor(Service.Port).Sent) {
        Signal(Service.WakeFd);
    }
}

int UartLinePollFd() {
    return Service.Port != 0 ? Service.NotifyFd : -1;
}

void UartLineQuiet() {
    if (Service.NotifyFd >= 0) {
        Drain(Service.NotifyFd);
    }
}

void UartLineCloseAll() {
    if (Service.Port == 0) {
        return;
    }
    UartModelHalt();
    Service.Stop = true;
    Signal(Service.WakeFd);
    Service.Thread.join();
    Write(UartModelTakeEverything(Service.Port));
    LineOps.Close();
    UartModelLineGone(Service.Port);
    ::close(Service.WakeFd);
    Service.WakeFd = -1;
    Service.Port = 0;
}
