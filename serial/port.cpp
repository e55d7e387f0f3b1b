#include "serial/port.h"

#include "platform/line/fossil.h"
#include "platform/os/exit_chain.h"
#include "platform/os/signals.h"
#include "serial/uart.h"

// The port is served by a FOSSIL driver when one answers for it, and by the
// built-in UART driver (serial/uart) otherwise: the choice PortOpen makes
// holds until PortClose, and every operation follows FossilActive.

namespace {

struct PortState {
    bool FossilActive = false;
    std::uint8_t PortIndex = 0;
    ExitProcedure SavedExitProc = nullptr;
};

PortState Serial;

// Flow-control call: the upper four bits set, no XON/XOFF, no CTS/RTS.
constexpr std::uint8_t NoFlowControl = 0xF0;

std::uint16_t Fossil(std::uint8_t Function, std::uint8_t Al = 0) {
    return FossilCall(Function, Al, Serial.PortIndex);
}

void PortExitHook() {
    PortClose();
    ExitProc = Serial.SavedExitProc;
}

} // namespace

void PortInstallExitHook() {
    // The FOSSIL service's resident part: the line's signals are caught from
    // the program start on, so a hang-up is a carrier loss and never an end.
    SignalsInstall();
    Serial.SavedExitProc = ExitProc;
    ExitProc = PortExitHook;
}

void PortOpen(std::uint16_t Port, std::uint16_t& Result, bool TryFossil) {
    Result = PortOpened;
    if (TryFossil && !Serial.FossilActive) {
        Serial.FossilActive = false;
        Serial.PortIndex = static_cast<std::uint8_t>(Port - 1);
        if (Fossil(FossilInitialise) == FossilSignature) {
            Serial.FossilActive = true;
            Fossil(FossilFlowControl, NoFlowControl);
        }
    }
    if (Serial.FossilActive) {
        return;
    }
    UartOpenPort(Port, Result);
}

void PortClose() {
    if (Serial.FossilActive) {
        Serial.FossilActive = false;
        Fossil(FossilDeinitialise);
    } else {
        UartClosePort();
    }
}

bool PortCarrier() {
    return Serial.FossilActive ? (Fossil(FossilStatus) & FossilCarrierBit) != 0 : UartCarrier();
}

bool PortInputEmpty() {
    return Serial.FossilActive ? Fossil(FossilLookAhead) == FossilNothing : UartInputEmpty();
}

std::uint8_t PortReceive() {
    if (!Serial.FossilActive) {
        return UartReceive();
    }
    if (PortInputEmpty()) {
        return 0;
    }
    return static_cast<std::uint8_t>(Fossil(FossilReceive) & 0xFF);
}

bool PortCanSend() {
    return Serial.FossilActive || UartCanSend();
}

bool PortOutputDrained() {
    return Serial.FossilActive ? (Fossil(FossilStatus) & FossilOutputEmptyBit) != 0
                               : UartOutputDrained();
}

void PortSend(std::uint8_t Ch) {
    if (Serial.FossilActive) {
        Fossil(FossilTransmit, Ch);
    } else {
        UartSend(Ch);
    }
}

void PortSendBlock(const std::uint8_t* Bytes, std::size_t Size) {
    // A driver may take fewer bytes than offered; what it has not taken is
    // offered again.
    while (Serial.FossilActive && Size > 0) {
        std::size_t Taken = FossilBlockCall(FossilWriteBlock, Bytes, Size, Serial.PortIndex);
        Bytes += Taken;
        Size -= Taken;
    }
    if (!Serial.FossilActive) {
        UartSendBlock(Bytes, Size);
    }
}

void PortPurgeInput() {
    if (Serial.FossilActive) {
        Fossil(FossilPurgeInput);
    } else {
        UartPurgeInput();
    }
}

void PortPurgeOutput() {
    if (Serial.FossilActive) {
        Fossil(FossilPurgeOutput);
    } else {
        UartPurgeOutput();
    }
}

void PortLowerDtr() {
    if (Serial.FossilActive) {
        Fossil(FossilDtr, 0);
    } else {
        UartLowerDtr();
    }
}

void PortRaiseDtr() {
    if (Serial.FossilActive) {
        Fossil(FossilDtr, 1);
    } else {
        UartRaiseDtr();
    }
}
