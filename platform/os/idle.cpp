#include "platform/os/idle.h"

#include <algorithm>
#include <cerrno>
#include <poll.h>

#include "platform/os/console.h"
#include "platform/os/keyboard.h"

namespace {

// Short enough that a carrier change on a serial device, which wakes no
// poll, is still seen within a fraction of a second.
constexpr int IdleWaitMs = 50;
constexpr int DrainWaitMs = 5;
constexpr long DrainFirstUs = 100;
constexpr int MostLines = 4;

struct WatchedLines {
    IdleLine Lines[MostLines] = {};
    int Count = 0;
};

WatchedLines Watched;

void UntilInput() {
    IdleFlushOutput();
    for (int I = 0; I < Watched.Count; ++I) {
        if (Watched.Lines[I].Pending != nullptr && Watched.Lines[I].Pending()) {
            return;
        }
    }
    if (KeyboardHasPending()) {
        return;
    }
    pollfd Waits[MostLines + 1];
    int LineAt[MostLines];
    nfds_t Count = 0;
    for (int I = 0; I < Watched.Count; ++I) {
        LineAt[I] = -1;
        if (int Fd = Watched.Lines[I].PollFd(); Fd >= 0) {
            LineAt[I] = static_cast<int>(Count);
            Waits[Count++] = {Fd, Watched.Lines[I].Events, 0};
        }
    }
    int KeysAt = -1;
    if (int Fd = KeyboardPollFd(); Fd >= 0) {
        KeysAt = static_cast<int>(Count);
        Waits[Count++] = {Fd, POLLIN, 0};
    }
    int Ready = ::poll(Waits, Count, IdleWaitMs);
    if (Ready <= 0) {
        return; // timed out, or a signal (a hang-up) came
    }
    for (int I = 0; I < Watched.Count; ++I) {
        if (LineAt[I] >= 0 && Watched.Lines[I].Woken != nullptr &&
            (Waits[LineAt[I]].revents & POLLIN) != 0) {
            Watched.Lines[I].Woken();
        }
    }
    // A hang-up without input is the carrier watch's business, but must not
    // make every later wait return at once: the rest of this wait is spent
    // on the other side only.
    constexpr short Ended = POLLHUP | POLLERR | POLLNVAL;
    if (KeysAt >= 0 && (Waits[KeysAt].revents & Ended) != 0) {
        KeyboardLost();
    }
    for (int I = 0; I < Watched.Count; ++I) {
        const short Got = LineAt[I] >= 0 ? Waits[LineAt[I]].revents : 0;
        if ((Got & POLLIN) != 0 || (Got & (Ended | POLLRDHUP)) == 0) {
            continue;
        }
        if (KeysAt >= 0 && (Waits[KeysAt].revents & (POLLIN | Ended)) == 0) {
            ::poll(&Waits[KeysAt], 1, IdleWaitMs);
        } else if (KeysAt < 0) {
            ::poll(nullptr, 0, IdleWaitMs);
        }
        break;
    }
}

void WhileDraining(int Pass) {
    IdleFlushOutput();
    long Us = DrainFirstUs;
    for (int P = 0; P < Pass && Us < DrainWaitMs * 1000; ++P) {
        Us *= 2;
    }
    Us = std::min<long>(Us, DrainWaitMs * 1000);
    const timespec Nap{.tv_sec = 0, .tv_nsec = Us * 1000};
    ::ppoll(nullptr, 0, &Nap, nullptr);
}

} // namespace

void IdleWatchLine(const IdleLine& Line) {
    for (int I = 0; I < Watched.Count; ++I) {
        if (Watched.Lines[I].Flush == Line.Flush) {
            return;
        }
    }
    if (Watched.Count < MostLines) {
        Watched.Lines[Watched.Count++] = Line;
    }
}

void IdleFlushOutput() {
    ConsoleFlush();
    for (int I = 0; I < Watched.Count; ++I) {
        Watched.Lines[I].Flush();
    }
}

constexpr IdleOpsTable IdleOpsLinux = {.UntilInput = UntilInput, .WhileDraining = WhileDraining};
constinit IdleOpsTable IdleOps = IdleOpsLinux;
