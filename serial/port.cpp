#include "serial/port.h"

#include <algorithm>

#include "platform/exit_chain.h"
#include "platform/fossil.h"
#include "platform/signals.h"

// The port is served by a FOSSIL driver when one answers for it. Until the
// built-in UART driver exists, a port no FOSSIL takes stays Closed: PortOpen
// reports the number or the missing UART, and every operation answers
// harmlessly.

namespace {

bool FossilActive = false;
std::uint8_t PortIndex = 0;
ExitProcedure SavedExitProc = nullptr;

// Flow-control call: the upper four bits set, no XON/XOFF, no CTS/RTS.
constexpr std::uint8_t NoFlowControl = 0xF0;

std::uint16_t Fossil(std::uint8_t Function, std::uint8_t Al = 0) {
    return FossilCall(Function, Al, PortIndex);
}

void PortExitHook() {
    PortClose();
    ExitProc = SavedExitProc;
}

} // namespace

void PortInstallExitHook() {
    // The FOSSIL service's resident part: the line's signals are caught from
    // the program start on, so a hang-up is a carrier loss and never an end.
    SignalsInstall();
    SavedExitProc = ExitProc;
    ExitProc = PortExitHook;
}

void PortOpen(std::uint16_t Port, std::uint16_t& Result, bool TryFossil) {
    Result = PortOpened;
    if (TryFossil && !FossilActive) {
        FossilActive = false;
        PortIndex = static_cast<std::uint8_t>(Port - 1);
        if (Fossil(FossilInitialise) == FossilSignature) {
            FossilActive = true;
            Fossil(FossilFlowControl, NoFlowControl);
        }
    }
    if (FossilActive) {
        return;
    }
    // No built-in driver yet: no UART answers at any base address.
    Result = (Port < 1 || Port > 4) ? PortBadNumber : PortNoUart;
}

void PortClose() {
    if (FossilActive) {
        FossilActive = false;
        Fossil(FossilDeinitialise);
    }
}

bool PortCarrier() {
    return FossilActive && (Fossil(FossilStatus) & FossilCarrierBit) != 0;
}

bool PortInputEmpty() {
    return !FossilActive || Fossil(FossilLookAhead) == FossilNothing;
}

std::uint8_t PortReceive() {
    if (PortInputEmpty()) {
        return 0;
    }
    return static_cast<std::uint8_t>(Fossil(FossilReceive) & 0xFF);
}

bool PortCanSend() {
    return true;
}

bool PortOutputDrained() {
    return !FossilActive || (Fossil(FossilStatus) & FossilOutputEmptyBit) != 0;
}

void PortSend(std::uint8_t Ch) {
    if (FossilActive) {
        Fossil(FossilTransmit, Ch);
    }
}

void PortSendBlock(const std::uint8_t* Bytes, std::size_t Size) {
    // A driver may take fewer bytes than offered, and at most 65535 at a
    // time; what it has not taken is offered again.
    while (FossilActive && Size > 0) {
        std::uint16_t Offer = static_cast<std::uint16_t>(std::min<std::size_t>(Size, 0xFFFF));
        std::uint16_t Taken = FossilBlockCall(FossilWriteBlock, Bytes, Offer, PortIndex);
        Bytes += Taken;
        Size -= Taken;
    }
}

void PortPurgeInput() {
    if (FossilActive) {
        Fossil(FossilPurgeInput);
    }
}

void PortPurgeOutput() {
    if (FossilActive) {
        Fossil(FossilPurgeOutput);
    }
}

void PortLowerDtr() {
    if (FossilActive) {
        Fossil(FossilDtr, 0);
    }
}

void PortRaiseDtr() {
    if (FossilActive) {
        Fossil(FossilDtr, 1);
    }
}
