#include "platform/signals.h"

#include <csignal>

#include "platform/fossil.h"
#include "platform/local_tty.h"
#include "platform/uart_line.h"

namespace {

volatile std::sig_atomic_t HangupSeen = 0;
volatile std::sig_atomic_t HoldEnd = 0;
volatile std::sig_atomic_t EndSignal = 0;
bool Installed = false;

constexpr int EndingSignals[] = {SIGINT, SIGQUIT, SIGTERM};

void OnHangup(int) {
    HangupSeen = 1;
}

// Held: noted for the door call. Otherwise the terminals go back as they were
// found, then the signal ends the program as it would have without the
// handler.
void OnEnd(int Signal) {
    if (HoldEnd != 0 && EndSignal == 0) {
        EndSignal = Signal;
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
    return HangupSeen != 0;
}

void SignalsHoldEnd() {
    SignalsInstall();
    HoldEnd = 1;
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
