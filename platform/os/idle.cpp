#include "platform/os/idle.h"

#include <cerrno>
#include <poll.h>

#include "platform/line/fossil.h"
#include "platform/os/keyboard.h"
#include "platform/pc/uart_line.h"

namespace {

// Short enough that a carrier change on a serial device, which wakes no
// poll, is still seen within a fraction of a second.
constexpr int IdleWaitMs = 50;
constexpr int DrainWaitMs = 5;

} // namespace

void IdleUntilInput() {
    FossilFlush();
    UartLineFlush();
    if (FossilInputPending() || KeyboardHasPending()) {
        return;
    }
    pollfd Waits[3];
    nfds_t Count = 0;
    int LineAt = -1;
    int KeysAt = -1;
    int UartAt = -1;
    if (int Fd = FossilPollFd(); Fd >= 0) {
        LineAt = static_cast<int>(Count);
        Waits[Count++] = {Fd, static_cast<short>(POLLIN | POLLRDHUP), 0};
    }
    if (int Fd = KeyboardPollFd(); Fd >= 0) {
        KeysAt = static_cast<int>(Count);
        Waits[Count++] = {Fd, POLLIN, 0};
    }
    // The built-in UART's line: its service thread tells of what came in.
    if (int Fd = UartLinePollFd(); Fd >= 0) {
        UartAt = static_cast<int>(Count);
        Waits[Count++] = {Fd, POLLIN, 0};
    }
    int Ready = ::poll(Waits, Count, IdleWaitMs);
    if (Ready <= 0) {
        return; // timed out, or a signal (a hang-up) came
    }
    if (UartAt >= 0 && (Waits[UartAt].revents & POLLIN) != 0) {
        UartLineQuiet();
    }
    // A hang-up without input is the carrier watch's business, but must not
    // make every later wait return at once: the rest of this wait is spent
    // on the other side only.
    constexpr short Ended = POLLHUP | POLLERR | POLLNVAL;
    if (KeysAt >= 0 && (Waits[KeysAt].revents & Ended) != 0) {
        KeyboardLost();
    }
    if (LineAt >= 0 && (Waits[LineAt].revents & POLLIN) == 0 &&
        (Waits[LineAt].revents & (Ended | POLLRDHUP)) != 0) {
        if (KeysAt >= 0 && (Waits[KeysAt].revents & (POLLIN | Ended)) == 0) {
            ::poll(&Waits[KeysAt], 1, IdleWaitMs);
        } else if (KeysAt < 0) {
            ::poll(nullptr, 0, IdleWaitMs);
        }
    }
}

void IdleWhileDraining() {
    FossilFlush();
    UartLineFlush();
    ::poll(nullptr, 0, DrainWaitMs);
}
