#include "platform/os/keyboard.h"

#include <cerrno>
#include <fcntl.h>
#include <poll.h>
#include <string>
#include <termios.h>
#include <unistd.h>

#include "platform/os/keyboard_decode.h"
#include "platform/os/local_tty.h"
#include "platform/os/signals.h"

namespace {

// How long the bytes after an ESC may take to arrive before the ESC counts as
// a key of its own. A terminal sends a key's sequence in one write.
constexpr int EscapeWaitMs = 50;

struct KeyboardState {
    bool Started = false;
    bool Detached = false;
    bool Lost = false;
    int Fd = -1;
    KeyboardDecoder Decoder;
    std::string Keys; // decoded key bytes not yet taken
    std::size_t Taken = 0;
};

KeyboardState Keyboard;

// Raw input: every key as it is pressed, no echo, no signals from keys.
void MakeRawInput(termios& Settings) {
    Settings.c_lflag &= ~static_cast<tcflag_t>(ICANON | ECHO | ECHONL | ISIG | IEXTEN);
    Settings.c_iflag &=
        ~static_cast<tcflag_t>(IXON | IXOFF | ICRNL | INLCR | IGNCR | ISTRIP | BRKINT | PARMRK);
    Settings.c_cc[VMIN] = 1;
    Settings.c_cc[VTIME] = 0;
}

bool Usable() {
    return Keyboard.Fd >= 0 && !Keyboard.Detached && !Keyboard.Lost;
}

void Decode(const std::uint8_t* Data, std::size_t Size) {
    for (std::size_t I = 0; I < Size; ++I) {
        KeyboardDecodeByte(Keyboard.Decoder, Data[I], Keyboard.Keys);
    }
}

// Reads what the terminal has; false when nothing was there.
bool ReadAvailable() {
    std::uint8_t Buffer[256];
    ssize_t Got = ::read(Keyboard.Fd, Buffer, sizeof Buffer);
    if (Got > 0) {
        Decode(Buffer, static_cast<std::size_t>(Got));
        return true;
    }
    if (Got == 0 || (errno != EAGAIN && errno != EINTR)) {
        // The terminal hung up: no more local keys.
        Keyboard.Lost = true;
    }
    return false;
}

void Fill() {
    if (!Usable()) {
        return;
    }
    ReadAvailable();
    // An ESC with nothing after it yet: give the rest of a sequence a moment.
    while (Usable() && KeyboardDecodeHolding(Keyboard.Decoder)) {
        pollfd Wait{Keyboard.Fd, POLLIN, 0};
        int Ready = ::poll(&Wait, 1, EscapeWaitMs);
        if (Ready > 0 && (Wait.revents & POLLIN) != 0 && ReadAvailable()) {
            continue;
        }
        if (Ready < 0 && errno == EINTR) {
            continue;
        }
        KeyboardDecodeTimeout(Keyboard.Decoder, Keyboard.Keys);
    }
    if (!Usable()) {
        KeyboardDecodeTimeout(Keyboard.Decoder, Keyboard.Keys);
    }
}

bool HasKeys() {
    if (Keyboard.Taken >= Keyboard.Keys.size()) {
        Keyboard.Keys.clear();
        Keyboard.Taken = 0;
        return false;
    }
    return true;
}

void Start() {
    if (Keyboard.Started) {
        return;
    }
    Keyboard.Started = true;
    SignalsInstall();
    if (Keyboard.Detached) {
        return;
    }
    int Fd = ::open("/dev/tty", O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (Fd < 0) {
        return;
    }
    // A door in the background would be stopped by its first read.
    termios Settings;
    if (::tcgetattr(Fd, &Settings) != 0 || !LocalTtyChange(Fd, MakeRawInput)) {
        ::close(Fd);
        return;
    }
    Keyboard.Decoder.EraseChar =
        Settings.c_cc[VERASE] == _POSIX_VDISABLE ? 0 : Settings.c_cc[VERASE];
    Keyboard.Fd = Fd;
}

bool KeyPressed() {
    Start();
    if (HasKeys()) {
        return true;
    }
    Fill();
    return HasKeys();
}

std::uint8_t ReadKey() {
    if (!KeyPressed()) {
        return 0;
    }
    return static_cast<std::uint8_t>(Keyboard.Keys[Keyboard.Taken++]);
}

void Detach() {
    Keyboard.Detached = true;
    Keyboard.Keys.clear();
    Keyboard.Taken = 0;
    Keyboard.Decoder.HeldLength = 0;
}

int PollFd() {
    return Usable() ? Keyboard.Fd : -1;
}

bool HasPending() {
    return !Keyboard.Detached && Keyboard.Taken < Keyboard.Keys.size();
}

bool HungUp() {
    return Keyboard.Lost || SignalsHangupSeen();
}

void Lost() {
    Keyboard.Lost = true;
    KeyboardDecodeTimeout(Keyboard.Decoder, Keyboard.Keys);
}

} // namespace

constexpr KeyboardOpsTable KeyboardOpsLinux = {
    .KeyPressed = KeyPressed,
    .ReadKey = ReadKey,
    .Start = Start,
    .Detach = Detach,
    .PollFd = PollFd,
    .HasPending = HasPending,
    .Lost = Lost,
    .HungUp = HungUp,
};
constinit KeyboardOpsTable KeyboardOps = KeyboardOpsLinux;
