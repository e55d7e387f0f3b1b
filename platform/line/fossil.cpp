#include "platform/line/fossil.h"

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <string>
#include <string_view>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include "platform/line/fossil_telnet.h"
#include "platform/os/console.h"
#include "platform/os/keyboard.h"
#include "platform/os/signals.h"

namespace {

// Who a line is opened for: the service itself, or the modelled UART.
enum class FossilLineUser { Fossil, Uart };

// Bytes held for the line before they are handed over, and read at once.
constexpr std::size_t TransmitChunk = 4096;
constexpr std::size_t ReceiveSize = 4096;
// How long one wait on a blocked line lasts before the carrier is asked again.
constexpr int LineWaitMs = 50;

// One side of the line: where the caller's bytes come from, or go to.
struct LineEnd {
    int Fd = -1;
    bool Tty = false;
    bool Socket = false;
    bool Telnet = false; // a TCP connection: the service is the telnet endpoint
};

struct LineState {
    bool Open = false;
    std::uint16_t Index = 0;
    LineEnd In; // usually the same descriptor as Out
    LineEnd Out;
    bool Owned = false; // opened by the service, so closed by it
    bool Modem = false; // a serial device with modem lines: the carrier is DCD
    bool Dead = false;  // the caller is gone for good: nothing is read or sent
    bool Lent = false;  // a "uart:" line, lent to the modelled UART's service thread
    TelnetFilter Filter;
    std::string Transmit; // bytes as they go on the line, not yet handed over
    std::uint8_t Receive[ReceiveSize] = {};
    std::size_t ReceiveHead = 0;
    std::size_t ReceiveTail = 0;
};

LineState Line;

// What the line's descriptors had before initialise. Kept plain, apart from
// the rest, because the SIGTERM handler puts them back too.
struct SavedEnd {
    int Fd;
    int Flags;
    bool HasSettings;
    termios Settings;
    int NoDelay; // TCP_NODELAY as found; -1 on a line that is no TCP connection
};
SavedEnd SavedEnds[2];
volatile std::sig_atomic_t SavedCount = 0;

void RestoreEnds(int When) {
    int Count = SavedCount;
    SavedCount = 0;
    for (int I = Count - 1; I >= 0; --I) {
        if (SavedEnds[I].HasSettings) {
            ::tcsetattr(SavedEnds[I].Fd, When, &SavedEnds[I].Settings);
        }
        ::fcntl(SavedEnds[I].Fd, F_SETFL, SavedEnds[I].Flags);
        if (SavedEnds[I].NoDelay >= 0) {
            ::setsockopt(SavedEnds[I].Fd, IPPROTO_TCP, TCP_NODELAY, &SavedEnds[I].NoDelay,
                         sizeof SavedEnds[I].NoDelay);
        }
    }
}

bool ParseNumber(const char* Text, int& Number) {
    if (*Text == '\0') {
        return false;
    }
    long Value = 0;
    for (; *Text != '\0'; ++Text) {
        if (*Text < '0' || *Text > '9') {
            return false;
        }
        Value = Value * 10 + (*Text - '0');
        if (Value > 1000000) {
            return false;
        }
    }
    Number = static_cast<int>(Value);
    return true;
}

bool CanRead(int Fd) {
    int Flags = ::fcntl(Fd, F_GETFL);
    return Flags >= 0 && (Flags & O_ACCMODE) != O_WRONLY;
}

bool CanWrite(int Fd) {
    int Flags = ::fcntl(Fd, F_GETFL);
    return Flags >= 0 && (Flags & O_ACCMODE) != O_RDONLY;
}

// Finds the descriptors of the line that serves port Index + 1. A setting
// "uart:<line>" names a line wired to the built-in UART's model instead: the
// service does not answer for that port, and opens the line only to lend it.
bool FindLine(std::uint16_t Index, FossilLineUser User) {
    const std::string Name = "QUORIX_COM" + std::to_string(Index + 1);
    const char* Setting = std::getenv(Name.c_str());
    constexpr std::string_view UartPrefix = "uart:";
    const bool ForUart = Setting != nullptr && std::string_view(Setting).starts_with(UartPrefix);
    if (ForUart != (User == FossilLineUser::Uart)) {
        return false;
    }
    if (ForUart) {
        Setting += UartPrefix.size();
    }
    std::string Path;
    if (Setting == nullptr) {
        if (Index >= 4) {
            return false;
        }
        Path = "/dev/ttyS" + std::to_string(Index);
    } else if (std::strcmp(Setting, "stdio") == 0) {
        if (!CanRead(0) || !CanWrite(1)) {
            return false;
        }
        Line.In.Fd = 0;
        Line.Out.Fd = 1;
        return true;
    } else if (std::strncmp(Setting, "fd:", 3) == 0) {
        int Fd = -1;
        if (!ParseNumber(Setting + 3, Fd) || !CanRead(Fd) || !CanWrite(Fd)) {
            return false;
        }
        Line.In.Fd = Fd;
        Line.Out.Fd = Fd;
        return true;
    } else {
        Path = Setting;
    }
    if (Path.empty()) {
        return false;
    }
    int Fd = ::open(Path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (Fd < 0) {
        return false;
    }
    Line.In.Fd = Fd;
    Line.Out.Fd = Fd;
    Line.Owned = true;
    return true;
}

bool IsSocket(int Fd) {
    struct stat Info;
    return ::fstat(Fd, &Info) == 0 && S_ISSOCK(Info.st_mode);
}

bool IsTcpStream(int Fd) {
    int Type = 0;
    socklen_t TypeSize = sizeof Type;
    if (::getsockopt(Fd, SOL_SOCKET, SO_TYPE, &Type, &TypeSize) != 0 || Type != SOCK_STREAM) {
        return false;
    }
    sockaddr_storage Address{};
    socklen_t AddressSize = sizeof Address;
    if (::getsockname(Fd, reinterpret_cast<sockaddr*>(&Address), &AddressSize) != 0) {
        return false;
    }
    return Address.ss_family == AF_INET || Address.ss_family == AF_INET6;
}

// The caller's terminal is also the door's own: its session is ours.
bool IsControllingTerminal(int Fd) {
    if (!::isatty(Fd)) {
        return false;
    }
    pid_t Session = ::tcgetsid(Fd);
    return Session != -1 && Session == ::getsid(0);
}

void Describe(LineEnd& End) {
    End.Tty = ::isatty(End.Fd) != 0;
    End.Socket = !End.Tty && IsSocket(End.Fd);
    End.Telnet = End.Socket && IsTcpStream(End.Fd);
}

// Raw 8N1 at the speed the line has; flow control is the 0Fh call's business,
// except that XON/XOFF never eats the caller's bytes before it is made.
void MakeRaw(int Fd) {
    termios Settings;
    if (::tcgetattr(Fd, &Settings) != 0) {
        return;
    }
    Settings.c_iflag &= ~static_cast<tcflag_t>(IGNBRK | BRKINT | PARMRK | ISTRIP | INLCR | IGNCR |
                                               ICRNL | IXON | IXOFF | IXANY);
    Settings.c_oflag &= ~static_cast<tcflag_t>(OPOST);
    Settings.c_lflag &= ~static_cast<tcflag_t>(ECHO | ECHONL | ICANON | ISIG | IEXTEN);
    Settings.c_cflag &= ~static_cast<tcflag_t>(CSIZE | PARENB | CSTOPB);
    Settings.c_cflag |= CS8 | CREAD;
    Settings.c_cc[VMIN] = 1;
    Settings.c_cc[VTIME] = 0;
    ::tcsetattr(Fd, TCSANOW, &Settings);
}

void SetFlowControl(int Fd, std::uint8_t Bits) {
    termios Settings;
    if (::tcgetattr(Fd, &Settings) != 0) {
        return;
    }
    auto Choose = [](tcflag_t& Flags, tcflag_t Flag, bool On) {
        Flags = On ? (Flags | Flag) : (Flags & ~Flag);
    };
    Choose(Settings.c_iflag, IXON, (Bits & 0x01) != 0);    // XON/XOFF on transmit
    Choose(Settings.c_cflag, CRTSCTS, (Bits & 0x02) != 0); // CTS/RTS
    Choose(Settings.c_iflag, IXOFF, (Bits & 0x08) != 0);   // XON/XOFF on receive
    ::tcsetattr(Fd, TCSANOW, &Settings);
}

void ForEachTty(void (*Action)(int, std::uint8_t), std::uint8_t Value) {
    if (Line.In.Tty) {
        Action(Line.In.Fd, Value);
    }
    if (Line.Out.Tty && Line.Out.Fd != Line.In.Fd) {
        Action(Line.Out.Fd, Value);
    }
}

std::uint16_t Initialise(std::uint16_t Index, FossilLineUser User = FossilLineUser::Fossil) {
    if (Line.Open) {
        // One line at a time; asking again for the same port is harmless.
        return Line.Index == Index && !Line.Lent && User == FossilLineUser::Fossil ? FossilSignature
                                                                                   : 0;
    }
    Line = LineState{};
    if (!FindLine(Index, User)) {
        Line = LineState{};
        return 0;
    }
    Line.Open = true;
    Line.Lent = User == FossilLineUser::Uart;
    Line.Index = Index;
    // Everything is saved before anything changes: standard input and output
    // are often the same terminal.
    int Count = 0;
    for (int Fd : {Line.In.Fd, Line.Out.Fd}) {
        if (Count == 1 && Fd == SavedEnds[0].Fd) {
            break;
        }
        SavedEnd& Saved = SavedEnds[Count++];
        Saved.Fd = Fd;
        Saved.Flags = ::fcntl(Fd, F_GETFL);
        Saved.HasSettings = ::tcgetattr(Fd, &Saved.Settings) == 0;
        socklen_t Size = sizeof Saved.NoDelay;
        if (::getsockopt(Fd, IPPROTO_TCP, TCP_NODELAY, &Saved.NoDelay, &Size) != 0) {
            Saved.NoDelay = -1;
        }
    }
    SavedCount = Count;
    for (int I = 0; I < Count; ++I) {
        ::fcntl(SavedEnds[I].Fd, F_SETFL, SavedEnds[I].Flags | O_NONBLOCK);
    }
    Describe(Line.In);
    Describe(Line.Out);
    // The service hands bytes over in chunks already; the connection must
    // not hold a chunk back until the caller acknowledges the one before
    // (with a delayed acknowledgement, a stall of some 40 ms each time).
    if (Line.Out.Telnet) {
        int On = 1;
        ::setsockopt(Line.Out.Fd, IPPROTO_TCP, TCP_NODELAY, &On, sizeof On);
    }
    int Bits = 0;
    Line.Modem = Line.In.Tty && ::ioctl(Line.In.Fd, TIOCMGET, &Bits) == 0;
    ForEachTty([](int Fd, std::uint8_t) { MakeRaw(Fd); }, 0);
    // The caller on the door's own terminal: it is no local screen or
    // keyboard as well, or every byte would go out twice.
    if (IsControllingTerminal(Line.In.Fd)) {
        KeyboardDetach();
    }
    if (IsControllingTerminal(Line.Out.Fd)) {
        ConsoleDetach();
    }
    return FossilSignature;
}

void MarkDead() {
    Line.Dead = true;
    Line.Transmit.clear();
}

bool ModemCarrier() {
    int Bits = 0;
    if (::ioctl(Line.In.Fd, TIOCMGET, &Bits) != 0) {
        MarkDead();
        return false;
    }
    return (Bits & TIOCM_CAR) != 0;
}

// Asks the line whether the caller is still there.
bool CarrierNow() {
    if (!Line.Open || Line.Dead) {
        return false;
    }
    if (SignalsHangupSeen()) {
        MarkDead();
        return false;
    }
    pollfd Ends[2] = {{Line.In.Fd, static_cast<short>(Line.In.Socket ? POLLRDHUP : 0), 0},
                      {Line.Out.Fd, 0, 0}};
    nfds_t Count = Line.Out.Fd == Line.In.Fd ? 1 : 2;
    if (::poll(Ends, Count, 0) > 0) {
        for (nfds_t I = 0; I < Count; ++I) {
            if ((Ends[I].revents & (POLLHUP | POLLERR | POLLNVAL | POLLRDHUP)) != 0) {
                MarkDead();
                return false;
            }
        }
    }
    return Line.Modem ? ModemCarrier() : true;
}

// A blocked write may go on: false when the bytes are to be dropped.
bool MayWaitToSend() {
    pollfd End{Line.Out.Fd, POLLOUT, 0};
    int Ready = ::poll(&End, 1, LineWaitMs);
    if (SignalsHangupSeen() || (Ready > 0 && (End.revents & (POLLHUP | POLLERR | POLLNVAL)))) {
        MarkDead();
        return false;
    }
    // The call is ending: a caller who does not read holds it up no longer.
    if (Ready == 0 && SignalsEndPending() != 0) {
        return false;
    }
    return Ready != 0 || !Line.Modem || ModemCarrier();
}

// Hands Size bytes to the line; false when the line is dead or, on a modem,
// without a carrier, and the rest is dropped.
bool SendBytes(const char* Data, std::size_t Left) {
    while (Left > 0) {
        ssize_t Put = ::write(Line.Out.Fd, Data, Left);
        if (Put > 0) {
            Data += Put;
            Left -= static_cast<std::size_t>(Put);
        } else if (Put < 0 && (errno == EAGAIN || errno == EINTR)) {
            if (!MayWaitToSend()) {
                return false;
            }
        } else {
            MarkDead();
            return false;
        }
    }
    return true;
}

// Hands the held bytes to the line.
void SendPending() {
    if (!Line.Open || Line.Transmit.empty()) {
        return;
    }
    if (!Line.Dead) {
        SendBytes(Line.Transmit.data(), Line.Transmit.size());
    }
    Line.Transmit.clear();
}

// Holds bytes as they go on the line (a telnet 255 doubled).
void Hold(const std::uint8_t* Bytes, std::size_t Size) {
    if (Line.Out.Telnet) {
        TelnetAppendOutputBlock(Bytes, Size, Line.Transmit);
    } else {
        Line.Transmit.append(reinterpret_cast<const char*>(Bytes), Size);
    }
}

void Transmit(std::uint8_t Ch) {
    if (Line.Dead) {
        return;
    }
    Hold(&Ch, 1);
    if (Line.Transmit.size() >= TransmitChunk) {
        FossilFlush();
    }
}

void TransmitBlock(const std::uint8_t* Bytes, std::size_t Size) {
    if (Line.Dead) {
        return;
    }
    // A long block with nothing held before it goes to the line straight
    // from the caller's buffer: copying it first costs more than the write.
    if (Line.Transmit.empty() && Size >= TransmitChunk &&
        (!Line.Out.Telnet || !TelnetNeedsDoubling(Bytes, Size))) {
        ConsoleFlush();
        SendBytes(reinterpret_cast<const char*>(Bytes), Size);
        return;
    }
    Hold(Bytes, Size);
    if (Line.Transmit.size() >= TransmitChunk) {
        FossilFlush();
    }
}

// Whether the service answers for port Dx + 1: a lent line is the UART's.
bool Serves(std::uint16_t Dx) {
    return Line.Open && !Line.Lent && Line.Index == Dx;
}

// Stores bytes read from the line, without their telnet commands.
std::size_t Take(std::uint8_t* Buffer, std::size_t Size) {
    ssize_t Got = ::read(Line.In.Fd, Buffer, Size);
    if (Got > 0) {
        std::size_t Count = static_cast<std::size_t>(Got);
        return Line.In.Telnet ? TelnetFilterInput(Line.Filter, Buffer, Count, Buffer) : Count;
    }
    if (Got == 0 || (errno != EAGAIN && errno != EINTR)) {
        MarkDead();
    }
    return 0;
}

bool InputWaiting() {
    return Line.ReceiveHead < Line.ReceiveTail;
}

void Fill() {
    if (InputWaiting() || Line.Dead) {
        return;
    }
    Line.ReceiveHead = 0;
    Line.ReceiveTail = Take(Line.Receive, ReceiveSize);
}

std::uint16_t LookAhead() {
    Fill();
    return InputWaiting() ? Line.Receive[Line.ReceiveHead] : FossilNothing;
}

std::uint16_t Receive() {
    for (;;) {
        Fill();
        if (InputWaiting()) {
            return Line.Receive[Line.ReceiveHead++];
        }
        if (!CarrierNow()) {
            return 0;
        }
        pollfd End{Line.In.Fd, POLLIN, 0};
        ::poll(&End, 1, LineWaitMs);
    }
}

bool OutputEmpty() {
    if (!Line.Transmit.empty()) {
        return false;
    }
    if (Line.Dead) {
        return true;
    }
    int Queued = 0;
    // The kernel's queue: TIOCOUTQ is also SIOCOUTQ; a pipe tells by FIONREAD.
    unsigned long Request = (Line.Out.Tty || Line.Out.Socket) ? TIOCOUTQ : FIONREAD;
    if (::ioctl(Line.Out.Fd, Request, &Queued) != 0) {
        return true;
    }
    return Queued <= 0;
}

std::uint16_t Status() {
    std::uint16_t Ax = FossilRoomBit; // room for another byte: the service never refuses one
    if (CarrierNow()) {
        Ax |= FossilCarrierBit;
    }
    if (OutputEmpty()) {
        Ax |= FossilOutputEmptyBit;
    }
    if (InputWaiting()) {
        Ax |= FossilDataReadyBit;
    }
    return Ax;
}

void PurgeInput() {
    Line.ReceiveHead = Line.ReceiveTail = 0;
    if (Line.Dead) {
        return;
    }
    if (Line.In.Tty) {
        ::tcflush(Line.In.Fd, TCIFLUSH);
        return;
    }
    // A socket or pipe has no queue to flush: what is there now is read and
    // dropped (through the telnet filter, which must keep its place).
    std::uint8_t Scratch[ReceiveSize];
    for (int Reads = 0; Reads < 16 && !Line.Dead; ++Reads) {
        ssize_t Got = ::read(Line.In.Fd, Scratch, sizeof Scratch);
        if (Got < 0 && errno == EAGAIN) {
            break;
        }
        if (Got > 0 && Line.In.Telnet) {
            TelnetFilterInput(Line.Filter, Scratch, static_cast<std::size_t>(Got), Scratch);
        } else if (Got == 0 || (Got < 0 && errno != EINTR)) {
            MarkDead();
        }
    }
}

void PurgeOutput() {
    Line.Transmit.clear();
    if (!Line.Dead && Line.Out.Tty) {
        ::tcflush(Line.Out.Fd, TCOFLUSH);
    }
}

// A line without modem control: lowering DTR hangs the caller up from our
// side. A socket is shut down; every other line is let go, its settings put
// back first for the BBS that still holds it. An inherited number is kept
// taken (by /dev/null) so that no file the door opens later lands on it.
void HangUp() {
    if (Line.In.Socket) {
        ::shutdown(Line.In.Fd, SHUT_RDWR);
    }
    if (Line.Out.Socket && Line.Out.Fd != Line.In.Fd) {
        ::shutdown(Line.Out.Fd, SHUT_RDWR);
    }
    RestoreEnds(TCSANOW);
    if (Line.Owned) {
        ::close(Line.In.Fd);
    } else {
        int Null = ::open("/dev/null", O_RDWR | O_CLOEXEC);
        if (Null >= 0) {
            ::dup2(Null, Line.In.Fd);
            if (Line.Out.Fd != Line.In.Fd) {
                ::dup2(Null, Line.Out.Fd);
            }
            ::close(Null);
        }
    }
    Line.In.Fd = Line.Out.Fd = -1;
    MarkDead();
}

void SetDtr(bool Raise) {
    if (Line.Dead) {
        return;
    }
    if (Line.Modem) {
        int Bits = TIOCM_DTR;
        ::ioctl(Line.In.Fd, Raise ? TIOCMBIS : TIOCMBIC, &Bits);
    } else if (!Raise) {
        HangUp();
    }
}

void Deinitialise() {
    SendPending();
    // After the last bytes have left, so that they go out in raw mode.
    RestoreEnds(TCSADRAIN);
    if (Line.Owned && Line.In.Fd >= 0) {
        ::close(Line.In.Fd);
    }
    Line = LineState{};
}

} // namespace

std::uint16_t FossilCall(std::uint8_t Function, std::uint8_t Al, std::uint16_t Dx) {
    if (Function == FossilInitialise) {
        SignalsInstall();
        // The local screen's bytes wait: the line may turn out to be the
        // door's own terminal, and then they are no one's to see.
        if (!Line.Lent) {
            SendPending();
        }
        return Initialise(Dx);
    }
    const bool Serving = Serves(Dx);
    if (Function == FossilTransmit) {
        if (Serving) {
            Transmit(Al);
        }
        return Serving && !Line.Dead ? FossilRoomBit | FossilCarrierBit : FossilRoomBit;
    }
    if (Function == FossilPurgeOutput) {
        // Discards the held bytes; the local screen keeps its own.
        ConsoleFlush();
        if (Serving) {
            PurgeOutput();
        }
        return 0;
    }
    // Every other call sees the line as a byte-at-a-time driver would have
    // left it: everything written so far has been handed over.
    FossilFlush();
    if (!Serving) {
        return FossilUnservedAnswer(Function);
    }
    switch (Function) {
    case FossilReceive:
        return Receive();
    case FossilStatus:
        return Status();
    case FossilDeinitialise:
        Deinitialise();
        return 0;
    case FossilDtr:
        SetDtr(Al != 0);
        return Al != 0 ? 1 : 0;
    case FossilPurgeInput:
        PurgeInput();
        return 0;
    case FossilLookAhead:
        return LookAhead();
    case FossilFlowControl:
        if (!Line.Dead) {
            ForEachTty(SetFlowControl, Al);
        }
        return 0;
    default:
        return 0;
    }
}

std::size_t FossilBlockCall(std::uint8_t Function, const std::uint8_t* Bytes, std::size_t Count,
                            std::uint16_t Dx) {
    if (Function != FossilWriteBlock) {
        return 0;
    }
    if (Serves(Dx)) {
        TransmitBlock(Bytes, Count);
    }
    return Count;
}

void FossilFlush() {
    ConsoleFlush();
    if (!Line.Lent) {
        SendPending();
    }
}

void FossilShutdown() {
    ConsoleFlush();
    if (Line.Open && !Line.Lent) {
        Deinitialise();
    }
}

void FossilRestoreLineSettings() {
    RestoreEnds(TCSANOW);
}

int FossilPollFd() {
    return Line.Open && !Line.Lent && !Line.Dead ? Line.In.Fd : -1;
}

bool FossilInputPending() {
    return Line.Open && !Line.Lent && InputWaiting();
}

bool FossilLendLine(std::uint16_t Index) {
    SignalsInstall();
    if (!Line.Lent) {
        SendPending();
    }
    if (Initialise(Index, FossilLineUser::Uart) != FossilSignature) {
        return false;
    }
    // An 8250 has no flow control of its own.
    ForEachTty(SetFlowControl, 0xF0);
    return true;
}

std::size_t FossilLentRead(std::uint8_t* Buffer, std::size_t Size) {
    return Line.Dead ? 0 : Take(Buffer, Size);
}

void FossilLentWrite(std::string_view Bytes) {
    if (Line.Dead) {
        return;
    }
    Hold(reinterpret_cast<const std::uint8_t*>(Bytes.data()), Bytes.size());
    SendPending();
}

FossilLineSignals FossilLentSignals() {
    FossilLineSignals Signals;
    Signals.Carrier = CarrierNow();
    int Bits = 0;
    if (!Line.Modem) {
        // No modem lines: the caller is there, or gone.
        Signals.Cts = Signals.Dsr = Signals.Carrier;
    } else if (!Line.Dead && ::ioctl(Line.In.Fd, TIOCMGET, &Bits) == 0) {
        Signals.Cts = (Bits & TIOCM_CTS) != 0;
        Signals.Dsr = (Bits & TIOCM_DSR) != 0;
        Signals.Ring = (Bits & TIOCM_RNG) != 0;
    }
    return Signals;
}

void FossilLentDtr(bool Raise) {
    SetDtr(Raise);
}

int FossilLentPollFd() {
    return Line.Open && Line.Lent && !Line.Dead ? Line.In.Fd : -1;
}

bool FossilLentIsSocket() {
    return Line.In.Socket;
}

void FossilReturnLine() {
    if (Line.Open && Line.Lent) {
        Deinitialise();
    }
}
