#include "platform/os/signals.h"

#include <atomic>
#include <csignal>

#include "platform/line/fossil.h"
#include "platform/os/local_tty.h"
#include "platform/pc/uart_line.h"

namespace {

// Set by the handlers and read by the door and by the UART line's service
// thread: lock-free atomics are safe for both.
std::atomic<bool> HangupSeen = false;
std::atomic<bool> HoldEnd = false;
std::atomic<int> EndSignal = 0;
static_assert(std::atomic<bool>::is_always_lock_free && std::atomic<int>::is_always_lock_free,
              "a signal handler may only use lock-free atomics");
bool Installed = false;

constexpr int EndingSignals[] = {SIGINT, SIGQUIT, SIGTERM};

void OnHangup(int) {
    HangupSeen = true;
}

// Held: noted for the door call. Otherwise the terminals go back as they were
// found, then the signal ends the program as it would have without the
// handler.
void OnEnd(int Signal) {
    int None = 0;
    if (HoldEnd && EndSignal.compare_exchange_strong(None, Signal)) {
        return;
    }
    FossilRestoreLineSettings();
    LocalTtyRestore();
    std::signal(Signal, SIG_DFL);
    std::raise(Signal);
}

void Catch(int Signal, void (*Handler)(int)) {
    struct sigaction Action {};
    Action.sa_handler = Handler;
    sigemptyset(&Action.sa_mask);
    for (int Ending : EndingSignals) {
        sigaddset(&Action.sa_mask, Ending);
    }
    // No SA_RESTART: a wait returns at once, to see the hang-up or the end.
    Action.sa_flags = 0;
    sigaction(Signal, &Action, nullptr);
}

} // namespace

void SignalsInstall() {
    if (Installed) {
        return;
    }
    Installed = true;
    Catch(SIGHUP, OnHangup);
    Catch(SIGPIPE, SIG_IGN);
    for (int Signal : EndingSignals) {
        Catch(Signal, OnEnd);
    }
}

bool SignalsHangupSeen() {
    return HangupSeen;
}

void SignalsHoldEnd() {
    SignalsInstall();
    HoldEnd = true;
}

int SignalsEndPending() {
    return EndSignal;
}

void TerminalsRestore() {
    // The built-in UART's line first: its service thread must stop before
    // the console's last bytes and the line's settings go back.
    UartLineCloseAll();
    FossilShutdown();
    LocalTtyRestore();
}
