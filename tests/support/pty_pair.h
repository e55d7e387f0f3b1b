#pragma once
// A bare pseudo-terminal pair for tests and benchmarks that play the
// caller's line themselves.
#include <string>
#include <termios.h>

struct PtyPair {
    int Master = -1;   // -1 when no pseudo-terminal could be had
    std::string Slave; // the path of the slave side
};

PtyPair PtyPairOpen();
// The settings of the slave side, read through a descriptor of its own.
termios PtyPairSettings(const PtyPair& Pty);
// Puts the slave side in raw mode, as a BBS leaves a caller's line.
void PtyPairMakeRaw(const PtyPair& Pty);
