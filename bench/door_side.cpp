/*
 * Sets up a forked child as a door on raw ptys and gives the benchmark the means to feed, read and
 * measure it. The child takes its terminal and opens its port before it reports through a pipe,
 * and the parent waits for that report, so a key is sent only to a door whose port is open. The
 * parent then drains the pty masters and reaps the child itself. Setup failures end the process on
 * the spot, so callers get no error value to check.
 */
#include "bench/door_side.h"

#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include "platform/os/exit_chain.h"
#include "serial/port.h"
#include "term/door_output.h"
#include "term/input.h"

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

DoorLine BenchBecomeDoor(const PtyPair* Local, const std::string& Setting) {
    // A terminal can become the controlling one only for a session leader that has none yet, so
    // this precedes the ioctl. The descriptor stays open for the door's life.
    setsid();
    if (Local != nullptr) {
        int Terminal = open(Local->Slave.c_str(), O_RDWR);
        ioctl(Terminal, TIOCSCTTY, 0);
    }
    setenv("QUORIX_COM1", Setting.c_str(), 1);
    PortInstallExitHook();
    std::uint16_t Result = 0;
    PortOpen(1, Result, true);
    if (!PortCarrier()) {
        std::fprintf(stderr, "no carrier on the caller's line\n");
        // Leaves without running exit handlers or flushing stdio buffers copied from the
        // benchmark. In a waiting door no ready byte has been written yet, so the parent sees the
        // pipe end.
        _exit(3);
    }
    return {.RemoteActive = true};
}

BenchWaitingDoor BenchStartWaitingDoor(PortBackEnd Over, BenchDoorEnd End) {
    BenchWaitingDoor Door{BenchOpenPty(), BenchOpenPty()};
    int Ready[2];
    if (pipe(Ready) != 0) {
        std::exit(2);
    }
    Door.Pid = fork();
    if (Door.Pid == 0) {
        const DoorLine Line = BenchBecomeDoor(&Door.Local, PortSetting(Over, Door.Caller.Slave));
        (void)!write(Ready[1], "r", 1);
        // Stays 0 if GetKey stores nothing, which then ends the door with code 1.
        std::uint8_t Key = 0;
        (void)GetKey(Line, Key);
        const int Code = Key == 'k' ? 0 : 1;
        if (End == BenchDoorEnd::ExitChain) {
            Halt(Code);
        }
        _exit(Code);
    }
    // With the door's end the only writer left, a door that dies first is
    // an end of the pipe, not a wait for ever.
    close(Ready[1]);
    char Byte;
    // A failed fork also ends up here: no process holds the write end, so read returns 0.
    if (read(Ready[0], &Byte, 1) != 1) {
        std::fprintf(stderr, "the door did not start\n");
        std::exit(2);
    }
    close(Ready[0]);
    return Door;
}

// Reads whatever the ptys have until Want bytes have come from Counted (0:
// never) or TimeoutMs passes; returns the bytes that came from Counted.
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
        // The cast rounds down, so with 0.4 ms left poll would get 0 and spin; the added 1 makes
        // it wait. A timeout or an interrupted poll just goes back to the loop's test.
        if (poll(Waits.data(), Waits.size(), static_cast<int>(Left.count()) + 1) <= 0) {
            continue;
        }
        for (pollfd& W : Waits) {
            if ((W.revents & POLLIN) == 0) {
                continue;
            }
            char Buffer[65536];
            // Every pty is read, counted or not, so that a full one does not hold up its writer.
            // One read can carry Got past Want.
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
    // Microseconds are summed before dividing, so no carry is needed: 1 s 700000 us user and 0 s
    // 600000 us system give 1 + 1.3 = 2.3.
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
            // With Column + Line = 10 the remainder by 9 is 1, so the byte is 0xB0 + 2 = 0xB2.
            Screen +=
                static_cast<char>((Column + Line) % 9 == 0 ? ' ' : 0xB0 + (Column + Line) % 4);
            // True after columns 19, 39 and 59, which set backgrounds 40, 41 and 42.
            if (Column % 20 == 19) {
                Screen += "\x1b[" + std::to_string(40 + Column / 20) + "m";
            }
        }
        Screen += "\r\n";
    }
    // The loop stops at a whole line, at or past the size; the cut makes the length exact and can
    // fall inside a line.
    Screen.resize(64 * 1024);
    return Screen;
}
