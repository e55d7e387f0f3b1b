#pragma once
// The door's side of the port benchmarks: fresh raw ptys, a forked child
// that becomes a door with the caller's pty as port 1, reading what the ptys
// carry, and the CPU a child used.
#include <chrono>
#include <cstddef>
#include <string>
#include <sys/resource.h>
#include <vector>

#include "tests/support/pty_pair.h"

using BenchClock = std::chrono::steady_clock;

// A raw pty pair; the benchmark stops when none can be had.
PtyPair BenchOpenPty();
void BenchClosePty(PtyPair& Pty);
// In a forked child: its own session, Local's slave as the controlling
// terminal, port 1 (QUORIX_COM1 = Prefix + Caller's slave, so "uart:" picks
// the built-in driver) open with a carrier.
void BenchBecomeDoor(const PtyPair& Local, const PtyPair& Caller, const std::string& Prefix = "");
// Reads what the ptys Fds carry until Want bytes have come from Counted (0:
// until TimeoutMs has passed); the bytes from Counted, and the time of the
// last of them.
std::size_t BenchDrain(const std::vector<int>& Fds, int Counted, std::size_t Want, int TimeoutMs,
                       BenchClock::time_point* LastByte = nullptr);
double BenchCpuSeconds(const rusage& Usage);
// About 64 KiB of an ANSI screen: colour changes, block characters of the
// PC character set, CR LF line ends.
std::string BenchAnsiScreen();
