#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <string>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/line/line_connect.h"
#include "platform/line/line_linux.h"
#include "platform/line/line_problem.h"
#include "platform/line/line_setting.h"
#include "platform/line/line_wiring.h"
#include "platform/os/console.h"
#include "platform/os/exit_chain.h"
#include "platform/os/keyboard.h"

namespace {

bool CanRead(int Fd) {
    int Flags = ::fcntl(Fd, F_GETFL);
    return Flags >= 0 && (Flags & O_ACCMODE) != O_WRONLY;
}

bool CanWrite(int Fd) {
    int Flags = ::fcntl(Fd, F_GETFL);
    return Flags >= 0 && (Flags & O_ACCMODE) != O_RDONLY;
}

// The setting of port Index + 1; an unset one of ports 1 to 4 is their
// serial device.
bool SettingFor(std::uint16_t Index, std::string& Name, std::string& Text, LineSettingRead& Read) {
    Name = "QUORIX_COM" + std::to_string(Index + 1);
    if (const std::optional<LineWire> Wire = LineWiredFor(static_cast<std::uint16_t>(Index + 1))) {
        Name = Wire->Named;
        Text = Wire->Text;
        Read = ReadLineSetting(Wire->Text);
        if (!Read.Error.empty()) {
            Read.Error = Wire->Named + "=" + Wire->Text + ": " + Read.Error;
        }
        return true;
    }
    if (Index >= 4) {
        return false;
    }
    Read.Setting.Kind = LineKind::Device;
    Read.Setting.Path = "/dev/ttyS" + std::to_string(Index);
    Text = Read.Setting.Path;
    return true;
}

// Finds the descriptors of the line that serves port Index + 1. A setting
// "uart:<line>" names a line wired to the built-in UART's model instead: it
// is found only for the UART, and every other setting only for the FOSSIL
// service.
bool FindLine(LinuxLine& Line, std::uint16_t Index, LineUser User) {
    std::string Name, Text;
    LineSettingRead Read;
    if (!SettingFor(Index, Name, Text, Read)) {
        LineProblemSet(Name + " is not set: the port has no line");
        return false;
    }
    // The other service's line: its search says what it finds.
    if (Read.Setting.Uart != (User == LineUser::Uart)) {
        return false;
    }
    // A setting that names no line, or a line that cannot be had, leaves the
    // port without one as a missing device does; the local screen says why.
    if (!Read.Error.empty()) {
        ConsoleWriteLine(Read.Error);
        LineProblemSet(Read.Error);
        return false;
    }
    const LineSetting& Setting = Read.Setting;
    const std::string Shown = Name + "=" + Text;
    Line.Protocol = Setting.Protocol;
    int Fd = -1;
    switch (Setting.Kind) {
    case LineKind::None:
        LineProblemSet(Shown + " names no line");
        return false;
    case LineKind::Stdio:
        if (!CanRead(0) || !CanWrite(1)) {
            LineProblemSet(Shown + ": standard input or output is not open for it");
            return false;
        }
        Line.In.Fd = 0;
        Line.Out.Fd = 1;
        LineProblemClear();
        return true;
    case LineKind::Descriptor:
        if (!CanRead(Setting.Fd) || !CanWrite(Setting.Fd)) {
            LineProblemSet(Shown + ": descriptor " + std::to_string(Setting.Fd) +
                           " is not open for reading and writing in the door");
            return false;
        }
        Line.In.Fd = Line.Out.Fd = Setting.Fd;
        LineProblemClear();
        return true;
    case LineKind::Device:
        Fd = ::open(Setting.Path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
        if (Fd < 0) {
            LineProblemSet(Shown + ": " + std::strerror(errno));
        }
        break;
    case LineKind::Connect: {
        std::string Why;
        Fd = LineConnect(Setting.Host, Setting.Port, Why);
        if (Fd < 0) {
            const std::string Said =
                Name + ": cannot connect to " + LineAddressText(Setting) + ": " + Why;
            ConsoleWriteLine(Said);
            LineProblemSet(Said);
        }
        break;
    }
    }
    if (Fd < 0) {
        return false;
    }
    Line.In.Fd = Fd;
    Line.Out.Fd = Fd;
    Line.Owned = true;
    LineProblemClear();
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

void Describe(LineEnd& End, LineProtocol Protocol) {
    End.Tty = ::isatty(End.Fd) != 0;
    End.Socket = !End.Tty && IsSocket(End.Fd);
    End.Tcp = End.Socket && IsTcpStream(End.Fd);
    End.Telnet = End.Tcp && Protocol == LineProtocol::TelnetOnTcp;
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

template <typename Action> void ForEachTty(const LinuxLine& Line, Action Act) {
    if (Line.In.Tty) {
        Act(Line.In.Fd);
    }
    if (Line.Out.Tty && Line.Out.Fd != Line.In.Fd) {
        Act(Line.Out.Fd);
    }
}

} // namespace

bool LinuxLineOpen(LinuxLine& Line, std::uint16_t Index, LineUser User) {
    if (Line.Open) {
        return false; // one line at a time
    }
    LinuxLine Found;
    if (!FindLine(Found, Index, User)) {
        return false;
    }
    Line.In = Found.In;
    Line.Out = Found.Out;
    Line.Owned = Found.Owned;
    Line.Protocol = Found.Protocol;
    Line.Modem = false;
    Line.Dead = false;
    Line.Filter = {};
    Line.Open = true;
    // Everything is saved before anything changes: standard input and output
    // are often the same terminal.
    int Count = 0;
    for (int Fd : {Line.In.Fd, Line.Out.Fd}) {
        if (Count == 1 && Fd == Line.Saved[0].Fd) {
            break;
        }
        SavedEnd& Saved = Line.Saved[Count++];
        Saved.Fd = Fd;
        Saved.Flags = ::fcntl(Fd, F_GETFL);
        Saved.HasSettings = ::tcgetattr(Fd, &Saved.Settings) == 0;
        socklen_t Size = sizeof Saved.NoDelay;
        if (::getsockopt(Fd, IPPROTO_TCP, TCP_NODELAY, &Saved.NoDelay, &Size) != 0) {
            Saved.NoDelay = -1;
        }
    }
    Line.SavedCount = Count;
    for (int I = 0; I < Count; ++I) {
        ::fcntl(Line.Saved[I].Fd, F_SETFL, Line.Saved[I].Flags | O_NONBLOCK);
    }
    Describe(Line.In, Found.Protocol);
    Describe(Line.Out, Found.Protocol);
    // A run-time error's report never goes to the caller.
    HaltKeepOffLine(Line.Out.Fd);
    // The service hands bytes over in chunks already; the connection must
    // not hold a chunk back until the caller acknowledges the one before
    // (with a delayed acknowledgement, a stall of some 40 ms each time).
    if (Line.Out.Tcp) {
        int On = 1;
        ::setsockopt(Line.Out.Fd, IPPROTO_TCP, TCP_NODELAY, &On, sizeof On);
    }
    int Bits = 0;
    Line.Modem = Line.In.Tty && ::ioctl(Line.In.Fd, TIOCMGET, &Bits) == 0;
    ForEachTty(Line, MakeRaw);
    // The caller on the door's own terminal: it is no local screen or
    // keyboard as well, or every byte would go out twice.
    if (IsControllingTerminal(Line.In.Fd)) {
        KeyboardDetach();
    }
    if (IsControllingTerminal(Line.Out.Fd)) {
        ConsoleDetach();
    }
    return true;
}

void LinuxLineRestoreEnds(LinuxLine& Line, int When) {
    int Count = Line.SavedCount;
    Line.SavedCount = 0;
    for (int I = Count - 1; I >= 0; --I) {
        const SavedEnd& Saved = Line.Saved[I];
        if (Saved.HasSettings) {
            ::tcsetattr(Saved.Fd, When, &Saved.Settings);
        }
        ::fcntl(Saved.Fd, F_SETFL, Saved.Flags);
        if (Saved.NoDelay >= 0) {
            ::setsockopt(Saved.Fd, IPPROTO_TCP, TCP_NODELAY, &Saved.NoDelay, sizeof Saved.NoDelay);
        }
    }
}

void LinuxLineClose(LinuxLine& Line) {
    if (!Line.Open) {
        return;
    }
    // After the last bytes have left, so that they go out in raw mode.
    LinuxLineRestoreEnds(Line, TCSADRAIN);
    if (Line.Owned && Line.In.Fd >= 0) {
        ::close(Line.In.Fd);
    }
    Line.Open = false;
    Line.In = Line.Out = LineEnd{};
    Line.Owned = Line.Modem = Line.Dead = false;
    Line.Protocol = LineProtocol::TelnetOnTcp;
    Line.Filter = {};
}

// An inherited number is kept taken (by /dev/null) so that no file the door
// opens later lands on it.
void LinuxLineHangUp(LinuxLine& Line) {
    if (Line.In.Socket) {
        ::shutdown(Line.In.Fd, SHUT_RDWR);
    }
    if (Line.Out.Socket && Line.Out.Fd != Line.In.Fd) {
        ::shutdown(Line.Out.Fd, SHUT_RDWR);
    }
    LinuxLineRestoreEnds(Line, TCSANOW);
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
    LinuxLineMarkDead(Line);
}

void LinuxLineSetFlowControl(LinuxLine& Line, std::uint8_t Bits) {
    if (!Line.Dead) {
        ForEachTty(Line, [Bits](int Fd) { SetFlowControl(Fd, Bits); });
    }
}

void LinuxLineMarkDead(LinuxLine& Line) {
    Line.Dead = true;
}
