#include "platform/os/local_tty.h"

#include <csignal>
#include <fcntl.h>
#include <unistd.h>

namespace {

// Plain and apart: the signal handlers read them. The descriptor is the
// module's own, so it stays open whatever the console does with its own.
struct SavedTty {
    termios Settings;
    int Fd = -1;
    volatile std::sig_atomic_t Valid = 0;
};

SavedTty Saved;

} // namespace

bool LocalTtyChange(int Fd, void (*Change)(termios&)) {
    termios Settings;
    if (Fd < 0 || ::tcgetpgrp(Fd) != ::getpgrp() || ::tcgetattr(Fd, &Settings) != 0) {
        return false;
    }
    if (Saved.Fd < 0) {
        Saved.Fd = ::fcntl(Fd, F_DUPFD_CLOEXEC, 3);
        if (Saved.Fd < 0) {
            return false;
        }
        Saved.Settings = Settings;
        Saved.Valid = 1;
    }
    Change(Settings);
    return ::tcsetattr(Fd, TCSANOW, &Settings) == 0;
}

void LocalTtyRestore() {
    if (Saved.Valid != 0) {
        Saved.Valid = 0;
        ::tcsetattr(Saved.Fd, TCSANOW, &Saved.Settings);
    }
}
