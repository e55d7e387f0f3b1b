#include "platform/os/local_tty.h"

#include <csignal>
#include <fcntl.h>
#include <unistd.h>

namespace {

// Plain and apart: the signal handlers read them. The descriptor is the
// module's own, so it stays open whatever the console does with its own.
termios SavedSettings;
int SavedFd = -1;
volatile std::sig_atomic_t SavedValid = 0;

} // namespace

bool LocalTtyChange(int Fd, void (*Change)(termios&)) {
    termios Settings;
    if (Fd < 0 || ::tcgetpgrp(Fd) != ::getpgrp() || ::tcgetattr(Fd, &Settings) != 0) {
        return false;
    }
    if (SavedFd < 0) {
        SavedFd = ::fcntl(Fd, F_DUPFD_CLOEXEC, 3);
        if (SavedFd < 0) {
            return false;
        }
        SavedSettings = Settings;
        SavedValid = 1;
    }
    Change(Settings);
    return ::tcsetattr(Fd, TCSANOW, &Settings) == 0;
}

void LocalTtyRestore() {
    if (SavedValid != 0) {
        SavedValid = 0;
        ::tcsetattr(SavedFd, TCSANOW, &SavedSettings);
    }
}
