#pragma once
// The door's side of the port benchmarks: fresh raw ptys, a forked child
// that becomes a door with the caller's line as port 1, reading what the ptys
// carry, and the CPU a child used.
#include <chrono>
#include <cstddef>
#include <string>
#include <sys/resource.h>
#include <sys/types.h>
#include <vector>

#include "term/door_output.h"
#include "tests/support/back_ends.h"
#include "tests/support/pty_pair.h"

using BenchClock = std::chrono::steady_clock;

// A raw pty pair; the benchmark stops when none can be had.
PtyPair BenchOpenPty();
void BenchClosePty(PtyPair& Pty);
// In a forked child: its own session, Local's slave as the controlling
// terminal (nullptr: none, no local screen, as when the caller's line is the
// door's own terminal), port 1 (QUORIX_COM1 = Setting, see PortSetting) open
// with a carrier: the caller's line takes part.
DoorLine BenchBecomeDoor(const PtyPair* Local, const std::string& Setting);

// How a waiting door ends once its key has come: at once, so that its end
// is the moment the key woke it; or through the exit chain, as a door ends.
enum class BenchDoorEnd { AtOnce, ExitChain };

// A door waiting in GetKey for a key from a caller on a pty, its local screen
// and keyboard on a second pty; it ends 0 when the key was 'k'.
struct BenchWaitingDoor {
    PtyPair Local{};
    PtyPair Caller{};
    pid_t Pid = -1;
};

// Forks the door over Over and answers once it waits; the benchmark stops
// when it does not start.
BenchWaitingDoor BenchStartWaitingDoor(PortBackEnd Over, BenchDoorEnd End);

// Reads what the ptys Fds carry until Want bytes have come from Counted (0:
// until TimeoutMs has passed); the bytes from Counted, and the time of the
// last of them.
std::size_t BenchDrain(const std::vector<int>& Fds, int Counted, std::size_t Want, int TimeoutMs,
                       BenchClock::time_point* LastByte = nullptr);
double BenchCpuSeconds(const rusage& Usage);
// About 64 KiB of an ANSI screen: colour changes, block characters of the
// PC character set, CR LF line ends.
std::string BenchAnsiScreen();
