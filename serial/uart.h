#pragma once
// The built-in UART driver: serves the port operations when no FOSSIL driver
// took the port. It drives an 8250-family UART through the machine's I/O
// ports, owns the port's interrupt, and keeps a 5120-byte receive ring that
// its interrupt handler fills and a 16-byte transmit ring that the handler
// empties, one byte per transmitter-empty interrupt. It never writes the
// divisor latch, so the port keeps the speed that the BBS left it at. Every
// operation answers harmlessly when no port is open.
#include <cstddef>
#include <cstdint>

// Opens port Port (1 to 4); Result as PortOpen gives it: 0, or 3 when a port
// is already open, 1 for a number outside 1 to 4, 2 when no UART answers.
void UartOpenPort(std::uint16_t Port, std::uint16_t& Result);
// Restores the UART, only the port's own bit of the interrupt controller's
// mask, and the vector; bytes still in the transmit ring are not sent.
void UartClosePort();
bool UartCarrier();
bool UartInputEmpty();
std::uint8_t UartReceive();
// Answers at once: room in the transmit ring, or no port open.
bool UartCanSend();
bool UartOutputDrained();
// Waits while the transmit ring is full, the processor halted until the
// handler has run, so that a full ring burns no core.
void UartSend(std::uint8_t Ch);
// Size bytes, as UartSend would send them one by one, but as many at a time
// as the ring has room for: one bracket of interrupts and one enabling of the
// transmit interrupt for each filling of the ring.
void UartSendBlock(const std::uint8_t* Bytes, std::size_t Size);
void UartPurgeInput();
void UartPurgeOutput();
void UartLowerDtr();
void UartRaiseDtr();

// What the handler does for an IIR value that reports a pending interrupt.
// Only bits 1 and 2 identify the cause: the FIFO-enabled bits 6 and 7 that a
// 16550 reports when another program left its FIFO on are ignored, and its
// character time-out (bit 3 with received data) is served as received data.
enum class UartCause : std::uint8_t {
    ModemStatus = 0,
    TransmitEmpty = 1,
    ReceivedData = 2,
    LineStatus = 3,
};
UartCause UartCauseOf(std::uint8_t Iir);
