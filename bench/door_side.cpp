#include "bench/door_side.h"

#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include "serial/port.h"
#include "term/door_output.h"

PtyPair BenchOpenPty() {
    PtyPair Pty = PtyPairOpen();
    if (Pty.Master < 0) {
        std::perror("pty");
        std::exit(2);
    }
    PtyPairMakeRaw(Pty);
    return Pty;
}

void BenchClosePty(PtyPair& Pty) {
    close(Pty.Master);
    Pty.Master = -1;
}

// The door's side of a run: its own session, the local pty as controlling
// terminal, the caller's pty as port 1.
void BenchBecomeDoor(const PtyPair& Local, const PtyPair& Caller, const std::string& Prefix) {
    setsid();
    int Terminal = open(Local.Slave.c_str(), O_RDWR);
    ioctl(Terminal, TIOCSCTTY, 0);
    const std::string Setting = Prefix + Caller.Slave;
    setenv("QUORIX_COM1", Setting.c_str(), 1);
    PortInstallExitHook();
    std::uint16_t Result = 0;
    PortOpen(1, Result, true);
    RemoteActive = PortCarrier();
    if (!RemoteActive) {
        std::fprintf(stderr, "no carrier on the caller's pty\n");
        _exit(3);
    }
}

// Reads whatever the ptys have until Until says stop or TimeoutMs passes;
// returns the bytes that came from Counted.
std::size_t BenchDrain(const std::vector<int>& Fds, int Counted, std::size_t Want, int TimeoutMs,
                       BenchClock::time_point* LastByte) {
    std::size_t Got = 0;
    const auto End = BenchClock::now() + std::chrono::milliseconds(TimeoutMs);
    std::vector<pollfd> Waits;
    for (int Fd : Fds) {
        Waits.push_back({Fd, POLLIN, 0});
    }
    while ((Want == 0 || Got < Want) && BenchClock::now() < End) {
        auto Left = std::chrono::duration_cast<std::chrono::milliseconds>(End - BenchClock::now());
        if (poll(Waits.data(), Waits.size(), static_cast<int>(Left.count()) + 1) <= 0) {
            continue;
        }
        for (pollfd& W : Waits) {
            if ((W.revents & POLLIN) == 0) {
                continue;
            }
            char Buffer[65536];
            ssize_t N = read(W.fd, Buffer, sizeof Buffer);
            if (N > 0 && W.fd == Counted) {
                Got += static_cast<std::size_t>(N);
                if (LastByte != nullptr) {
                    *LastByte = BenchClock::now();
                }
            }
        }
    }
    return Got;
}

double BenchCpuSeconds(const rusage& Usage) {
    return static_cast<double>(Usage.ru_utime.tv_sec + Usage.ru_stime.tv_sec) +
           static_cast<double>(Usage.ru_utime.tv_usec + Usage.ru_stime.tv_usec) / 1e6;
}

// About 64 KiB of an ANSI screen: colour changes, block characters of the
// PC character set, CR LF line ends.
std::string BenchAnsiScreen() {
    std::string Screen;
    for (int Line = 0; Screen.size() < 64 * 1024; ++Line) {
        Screen += "\x1b[" + std::to_string(Line % 2) + ";" + std::to_string(31 + Line % 7) + "m";
        for (int Column = 0; Column < 78; ++Column) {
            Screen +=
                static_cast<char>((Column + Line) % 9 == 0 ? ' ' : 0xB0 + (Column + Line) % 4);
            if (Column % 20 == 19) {
                Screen += "\x1b[" + std::to_string(40 + Column / 20) + "m";
            }
        }
        Screen += "\r\n";
    }
    Screen.resize(64 * 1024);
    return Screen;
}
