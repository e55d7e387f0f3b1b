#include "platform/signals.h"

#include "platform/fossil.h"
#include "platform/keyboard.h"

void SignalsInstall() {}
bool SignalsHangupSeen() {
    return false;
}
void TerminalsRestore() {
    FossilShutdown();
    KeyboardRestore();
}
