/*
 * Opens a pseudo-terminal pair, keeps only the master descriptor, and reopens the slave by its
 * path whenever its settings are read or made raw.
 */
#include "tests/support/pty_pair.h"

#include <cstdlib>
#include <fcntl.h>
#include <unistd.h>

PtyPair PtyPairOpen() {
    PtyPair Pty;
    Pty.Master = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (Pty.Master >= 0 && grantpt(Pty.Master) == 0 && unlockpt(Pty.Master) == 0) {
        Pty.Slave = ptsname(Pty.Master);
    } else if (Pty.Master >= 0) {
        // A master that cannot be unlocked is given up, so Master >= 0 implies a usable pair.
        close(Pty.Master);
        Pty.Master = -1;
    }
    return Pty;
}

termios PtyPairSettings(const PtyPair& Pty) {
    termios Settings{};
    int Fd = open(Pty.Slave.c_str(), O_RDWR | O_NOCTTY);
    tcgetattr(Fd, &Settings);
    close(Fd);
    return Settings;
}

void PtyPairMakeRaw(const PtyPair& Pty) {
    int Fd = open(Pty.Slave.c_str(), O_RDWR | O_NOCTTY);
    termios Settings{};
    tcgetattr(Fd, &Settings);
    cfmakeraw(&Settings);
    tcsetattr(Fd, TCSANOW, &Settings);
    close(Fd);
}
