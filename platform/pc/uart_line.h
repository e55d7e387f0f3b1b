#pragma once
// The serial side of a modelled UART on Linux: the line of a port whose
// setting is "uart:<line>" (opened through the caller's line table of
// platform/line/line_ops.h, so of any kind a line can be) and a service thread standing in for the
// cable and the modem. It moves the caller's bytes into the UART's receiver, hands what the
// transmitter shifted out to the line, follows the line's carrier and modem
// signals into the modem status register, and carries DTR out to the line:
// a dropped DTR hangs up a line without modem control. One line at a time.
#include <cstdint>

// Opens port Port's line (1 to 4) for its UART and starts the service thread;
// Signals become the line's modem signals now (MSR layout). Returns the
// descriptor that wakes the service thread, or -1 when the port has no
// "uart:" line. Called by the machine at the first access to the UART.
int UartLineOpen(int Port, std::uint8_t& Signals);

// The idle waits: what the transmitter has shifted out goes to the line now;
// a descriptor that becomes readable when bytes or a carrier change came in
// through the UART (-1 while no line is open), and its reset.
void UartLineFlush();
int UartLinePollFd();
void UartLineQuiet();

// Stops the service thread, sends what the transmitter still holds and puts
// the line back as it was found. At every program end, and at a machine reset.
void UartLineCloseAll();
