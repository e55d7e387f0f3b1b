#include "serial/port.h"

#include "platform/exit_chain.h"

// Until a driver serves the port, the module stays in its Closed state.

namespace {

ExitProcedure SavedExitProc = nullptr;

void PortExitHook() {
    PortClose();
    ExitProc = SavedExitProc;
}

} // namespace

void PortInstallExitHook() {
    SavedExitProc = ExitProc;
    ExitProc = PortExitHook;
}

void PortOpen(std::uint16_t Port, std::uint16_t& Result, bool) {
    Result = (Port < 1 || Port > 4) ? PortBadNumber : PortNoUart;
}
void PortClose() {}
bool PortCarrier() {
    return false;
}
bool PortInputEmpty() {
    return true;
}
std::uint8_t PortReceive() {
    return 0;
}
bool PortCanSend() {
    return true;
}
bool PortOutputDrained() {
    return true;
}
void PortSend(std::uint8_t) {}
void PortPurgeInput() {}
void PortPurgeOutput() {}
void PortLowerDtr() {}
void PortRaiseDtr() {}
