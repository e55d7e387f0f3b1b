#pragma once
// The model behind the I/O ports (platform/pc/io_ports.h): the serial side of
// its UARTs, for the line service and for tests that play the line
// themselves, and the tests' hooks.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/pc/uart_chip.h"

// The serial side of the modelled UART of port Port (1 to 4). Each call
// takes the interrupt it raises on the calling thread.
void UartModelArrive(int Port, std::string_view Bytes);
std::string UartModelTakeSent(int Port, std::string Spare = {});
std::string UartModelTakeEverything(int Port);
void UartModelSetSignals(int Port, std::uint8_t Signals);
// What the line's service thread is to do next: take what was shifted out,
// read more from the line, or carry a DTR change out (Serial counts changes).
struct UartModelWork {
    bool Sent = false;
    bool WantsBytes = false;
    bool Dtr = false;
    std::uint32_t DtrSerial = 0;
};
UartModelWork UartModelWorkFor(int Port);
// The service thread has carried DTR change Serial out: a register write that
// changed DTR returns once it has.
void UartModelDtrDone(int Port, std::uint32_t Serial);
// The line has been let go: the UART stays, wired to nothing.
void UartModelLineGone(int Port);

// The program ends: a thread that still has interrupts off lets the machine
// go, so that the line's service thread can stop.
void UartModelHalt();

// For tests: the machine as at power-on, every line let go; a UART of the
// given kind at port Port's base whose line is the test itself (the line
// takes OutRoom bytes before they must be taken); the trace of processor
// operations ("in 3F9 00", "out 3F9 00", "cli", "sti", "getvec 0C",
// "setvec 0C") made from now on.
void UartModelReset();
void UartModelScripted(int Port, UartKind Kind = UartKind::Uart8250, std::size_t OutRoom = 4096);
void UartModelTraceStart();
std::vector<std::string> UartModelTraceTake();
