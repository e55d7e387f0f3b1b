#include "platform/signals.h"

#include <csignal>

#include "platform/fossil.h"
#include "platform/keyboard.h"
#include "platform/uart_line.h"

namespace {

volatile std::sig_atomic_t HangupSeen = 0;
bool Installed = false;

void OnHangup(int) {
    HangupSeen = 1;
}

// The terminals go back as they were found, then the signal ends the program
// as it would have without the handler (SA_RESETHAND put the default back).
void OnTerminate(int Signal) {
    FossilRestoreLineSettings();
    KeyboardRestore();
    std::raise(Signal);
}

void Catch(int Signal, void (*Handler)(int), int Flags) {
    struct sigaction Action {};
    Action.sa_handler = Handler;
    sigemptyset(&Action.sa_mask);
    Action.sa_flags = Flags;
    sigaction(Signal, &Action, nullptr);
}

} // namespace

void SignalsInstall() {
    if (Installed) {
        return;
    }
    Installed = true;
    // No SA_RESTART: a wait on the line returns at once when the caller hangs up.
    Catch(SIGHUP, OnHangup, 0);
    Catch(SIGPIPE, SIG_IGN, 0);
    Catch(SIGTERM, OnTerminate, SA_RESETHAND);
}

bool SignalsHangupSeen() {
    return HangupSeen != 0;
}

void TerminalsRestore() {
    // The built-in UART's line first: its service thread must stop before
    // the console's last bytes and the line's settings go back.
    UartLineCloseAll();
    FossilShutdown();
    KeyboardRestore();
}
