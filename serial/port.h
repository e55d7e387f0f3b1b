#pragma once
// The serial port module: the only way to the caller's line. One port at a
// time; every operation gives a harmless answer when no port is open.
#include <cstddef>
#include <cstdint>

// PortOpen result codes.
enum : std::uint16_t {
    PortOpened = 0,
    PortBadNumber = 1,
    PortNoUart = 2,
    PortAlreadyOpen = 3,
};

// Installs PortExitHook on the exit chain; called once at program start.
void PortInstallExitHook();

void PortOpen(std::uint16_t Port, std::uint16_t& Result, bool TryFossil);
void PortClose();
bool PortCarrier();
bool PortInputEmpty();
std::uint8_t PortReceive();
bool PortCanSend();
bool PortOutputDrained();
void PortSend(std::uint8_t Ch);
// Sends Size bytes in order, as Size calls of PortSend after PortCanSend
// would, waiting where they would wait; the FOSSIL binding hands them to the
// driver's block transmit.
void PortSendBlock(const std::uint8_t* Bytes, std::size_t Size);
void PortPurgeInput();
void PortPurgeOutput();
void PortLowerDtr();
void PortRaiseDtr();
