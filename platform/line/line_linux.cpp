#include "platform/line/line_linux.h"

#include <cerrno>
#include <linux/sockios.h>
#include <poll.h>
#include <string>
#include <sys/ioctl.h>
#include <unistd.h>

#include "platform/os/signals.h"

namespace {

// How long one wait on a blocked line lasts before the carrier is asked again.
constexpr int LineWaitMs = 50;
constexpr std::size_t ScratchSize = 4096;

// The program's one line.
LinuxLine Line;

void RestoreInSignal() {
    LinuxLineRestoreEnds(Line, TCSANOW);
}

bool ModemCarrier() {
    int Bits = 0;
    if (::ioctl(Line.In.Fd, TIOCMGET, &Bits) != 0) {
        LinuxLineMarkDead(Line);
        return false;
    }
    return (Bits & TIOCM_CAR) != 0;
}

bool Carrier() {
    if (!Line.Open || Line.Dead) {
        return false;
    }
    if (SignalsHangupSeen()) {
        LinuxLineMarkDead(Line);
        return false;
    }
    pollfd Ends[2] = {{Line.In.Fd, static_cast<short>(Line.In.Socket ? POLLRDHUP : 0), 0},
                      {Line.Out.Fd, 0, 0}};
    nfds_t Count = Line.Out.Fd == Line.In.Fd ? 1 : 2;
    if (::poll(Ends, Count, 0) > 0) {
        for (nfds_t I = 0; I < Count; ++I) {
            if ((Ends[I].revents & (POLLHUP | POLLERR | POLLNVAL | POLLRDHUP)) != 0) {
                LinuxLineMarkDead(Line);
                return false;
            }
        }
    }
    return Line.Modem ? ModemCarrier() : true;
}

// What the kernel is asked for the bytes that have not yet left the door.
// On a TCP connection that is the bytes not yet sent: the ones sent and not
// yet acknowledged wait for the caller's acknowledgement, which a caller with
// nothing to send delays by some 40 ms (200 on some clients) and a real
// network by a round trip more, and the kernel sends them again itself. A
// device, a pty or a Unix socket counts what the other end has not taken
// (TIOCOUTQ is also SIOCOUTQ); a pipe tells by FIONREAD.
unsigned long OutputQueueRequest(const LineEnd& End) {
    if (End.Tcp) {
        return SIOCOUTQNSD;
    }
    return End.Tty || End.Socket ? TIOCOUTQ : FIONREAD;
}

// A blocked write may go on: false when the bytes are to be dropped.
bool MayWaitToSend() {
    pollfd End{Line.Out.Fd, POLLOUT, 0};
    int Ready = ::poll(&End, 1, LineWaitMs);
    if (SignalsHangupSeen() || (Ready > 0 && (End.revents & (POLLHUP | POLLERR | POLLNVAL)))) {
        LinuxLineMarkDead(Line);
        return false;
    }
    // The call is ending: a caller who does not read holds it up no longer.
    if (Ready == 0 && SignalsEndPending() != 0) {
        return false;
    }
    return Ready != 0 || !Line.Modem || ModemCarrier();
}

// Hands the bytes to the line; the rest is dropped once the line is dead
// or, on a modem, without a carrier.
void SendBytes(const char* Data, std::size_t Left) {
    while (Left > 0) {
        ssize_t Put = ::write(Line.Out.Fd, Data, Left);
        if (Put > 0) {
            Data += Put;
            Left -= static_cast<std::size_t>(Put);
        } else if (Put < 0 && (errno == EAGAIN || errno == EINTR)) {
            if (!MayWaitToSend()) {
                return;
            }
        } else {
            LinuxLineMarkDead(Line);
            return;
        }
    }
}

bool Open(std::uint16_t Index, LineUser User) {
    SignalsInstall();
    TerminalsHold({.Restore = nullptr, .RestoreInSignal = RestoreInSignal});
    return LinuxLineOpen(Line, Index, User);
}

void Close() {
    LinuxLineClose(Line);
}

std::size_t Read(std::uint8_t* Buffer, std::size_t Size) {
    if (!Line.Open || Line.Dead) {
        return 0;
    }
    ssize_t Got = ::read(Line.In.Fd, Buffer, Size);
    if (Got > 0) {
        std::size_t Count = static_cast<std::size_t>(Got);
        return Line.In.Telnet ? TelnetFilterInput(Line.Filter, Buffer, Count, Buffer) : Count;
    }
    if (Got == 0 || (errno != EAGAIN && errno != EINTR)) {
        LinuxLineMarkDead(Line);
    }
    return 0;
}

void Write(const std::uint8_t* Bytes, std::size_t Size) {
    if (!Line.Open || Line.Dead || Size == 0) {
        return;
    }
    if (Line.Out.Telnet && TelnetNeedsDoubling(Bytes, Size)) {
        std::string Doubled;
        TelnetAppendOutputBlock(Bytes, Size, Doubled);
        SendBytes(Doubled.data(), Doubled.size());
    } else {
        SendBytes(reinterpret_cast<const char*>(Bytes), Size);
    }
}

void Wait(int Ms) {
    pollfd End{Line.In.Fd, POLLIN, 0};
    ::poll(&End, 1, Ms);
}

LineSignals Signals() {
    LineSignals Now;
    Now.Carrier = Carrier();
    int Bits = 0;
    if (!Line.Modem) {
        // No modem lines: the caller is there, or gone.
        Now.Cts = Now.Dsr = Now.Carrier;
    } else if (!Line.Dead && ::ioctl(Line.In.Fd, TIOCMGET, &Bits) == 0) {
        Now.Cts = (Bits & TIOCM_CTS) != 0;
        Now.Dsr = (Bits & TIOCM_DSR) != 0;
        Now.Ring = (Bits & TIOCM_RNG) != 0;
    }
    return Now;
}

void SetDtr(bool Raise) {
    if (!Line.Open || Line.Dead) {
        return;
    }
    if (Line.Modem) {
        int Bits = TIOCM_DTR;
        ::ioctl(Line.In.Fd, Raise ? TIOCMBIS : TIOCMBIC, &Bits);
    } else if (!Raise) {
        LinuxLineHangUp(Line);
    }
}

bool OutputEmpty() {
    if (!Line.Open || Line.Dead) {
        return true;
    }
    int Queued = 0;
    if (::ioctl(Line.Out.Fd, OutputQueueRequest(Line.Out), &Queued) != 0) {
        return true;
    }
    return Queued <= 0;
}

void PurgeInput() {
    if (!Line.Open || Line.Dead) {
        return;
    }
    if (Line.In.Tty) {
        ::tcflush(Line.In.Fd, TCIFLUSH);
        return;
    }
    // A socket or pipe has no queue to flush: what is there now is read and
    // dropped (through the telnet filter, which must keep its place).
    std::uint8_t Scratch[ScratchSize];
    for (int Reads = 0; Reads < 16 && !Line.Dead; ++Reads) {
        ssize_t Got = ::read(Line.In.Fd, Scratch, sizeof Scratch);
        if (Got < 0 && errno == EAGAIN) {
            break;
        }
        if (Got > 0 && Line.In.Telnet) {
            TelnetFilterInput(Line.Filter, Scratch, static_cast<std::size_t>(Got), Scratch);
        } else if (Got == 0 || (Got < 0 && errno != EINTR)) {
            LinuxLineMarkDead(Line);
        }
    }
}

void PurgeOutput() {
    if (Line.Open && !Line.Dead && Line.Out.Tty) {
        ::tcflush(Line.Out.Fd, TCOFLUSH);
    }
}

void SetFlowControl(std::uint8_t Bits) {
    if (Line.Open) {
        LinuxLineSetFlowControl(Line, Bits);
    }
}

bool Gone() {
    return Line.Dead;
}

int PollFd() {
    return Line.Open && !Line.Dead ? Line.In.Fd : -1;
}

bool IsSocket() {
    return Line.In.Socket;
}

} // namespace

constexpr LineOpsTable LineOpsLinux = {
    .Open = Open,
    .Close = Close,
    .RestoreSettings = RestoreInSignal,
    .Read = Read,
    .Write = Write,
    .Wait = Wait,
    .Carrier = Carrier,
    .Signals = Signals,
    .SetDtr = SetDtr,
    .OutputEmpty = OutputEmpty,
    .PurgeInput = PurgeInput,
    .PurgeOutput = PurgeOutput,
    .SetFlowControl = SetFlowControl,
    .Gone = Gone,
    .PollFd = PollFd,
    .IsSocket = IsSocket,
};
constinit LineOpsTable LineOps = LineOpsLinux;
