#include "platform/os/signals.h"

#include <atomic>
#include <csignal>
#include <iterator>

#include "platform/os/local_tty.h"

namespace {

// Set by the handlers and read by the door and by the UART line's service
// thread: lock-free atomics are safe for both.
struct SignalState {
    std::atomic<bool> HangupSeen = false;
    std::atomic<bool> HoldEnd = false;
    std::atomic<int> EndSignal = 0;
    bool Installed = false;
    // Filled before Count is raised: a handler sees only whole holders.
    TerminalHolder Holders[4] = {};
    std::atomic<int> Count = 0;
};
static_assert(std::atomic<bool>::is_always_lock_free && std::atomic<int>::is_always_lock_free,
              "a signal handler may only use lock-free atomics");

SignalState Signals;

constexpr int EndingSignals[] = {SIGINT, SIGQUIT, SIGTERM};

void OnHangup(int) {
    Signals.HangupSeen = true;
}

// Held: noted for the door call. Otherwise the terminals go back as they were
// found, then the signal ends the program as it would have without the
// handler.
void OnEnd(int Signal) {
    int None = 0;
    if (Signals.HoldEnd && Signals.EndSignal.compare_exchange_strong(None, Signal)) {
        return;
    }
    for (int I = Signals.Count - 1; I >= 0; --I) {
        if (Signals.Holders[I].RestoreInSignal != nullptr) {
            Signals.Holders[I].RestoreInSignal();
        }
    }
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
    if (Signals.Installed) {
        return;
    }
    Signals.Installed = true;
    Catch(SIGHUP, OnHangup);
    Catch(SIGPIPE, SIG_IGN);
    for (int Signal : EndingSignals) {
        Catch(Signal, OnEnd);
    }
}

bool SignalsHangupSeen() {
    return Signals.HangupSeen;
}

void SignalsHoldEnd() {
    SignalsInstall();
    Signals.HoldEnd = true;
}

int SignalsEndPending() {
    return Signals.EndSignal;
}

void TerminalsHold(const TerminalHolder& Holder) {
    const int Count = Signals.Count;
    for (int I = 0; I < Count; ++I) {
        if (Signals.Holders[I].Restore == Holder.Restore &&
            Signals.Holders[I].RestoreInSignal == Holder.RestoreInSignal) {
            return;
        }
    }
    if (Count < static_cast<int>(std::size(Signals.Holders))) {
        Signals.Holders[Count] = Holder;
        Signals.Count = Count + 1;
    }
}

void TerminalsRestore() {
    // Newest first: the built-in UART's line, which comes after the FOSSIL
    // service's try, stops its service thread before the console's last
    // bytes and the line's settings go back.
    for (int I = Signals.Count - 1; I >= 0; --I) {
        if (Signals.Holders[I].Restore != nullptr) {
            Signals.Holders[I].Restore();
        }
    }
    LocalTtyRestore();
}
