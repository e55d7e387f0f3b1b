#pragma once
// The PC's I/O ports, interrupt controller, interrupt vectors and interrupt
// flag as the built-in UART driver uses them. On Linux they are realised by
// a model (platform/pc/io_ports.cpp, platform/pc/uart_model):
//   - an 8250 (platform/pc/uart_chip) at each of the serial base addresses 3F8h,
//     2F8h, 3E8h and 2E8h whose port 1 to 4 has a line of its own
//     (platform/pc/uart_line), found at the first access to that base;
//   - the 8259's command (20h) and mask (21h) registers: non-specific and
//     specific end of interrupt, and the IRR or ISR read chosen by OCW3;
//   - every other address reads FFh and ignores writes.
// Ports 1 and 3 request IRQ 4 (vector 0Ch), ports 2 and 4 IRQ 3 (vector 0Bh).
//
// An interrupt is taken as the processor takes one: when a UART's interrupt
// output is up (an enabled cause pending, OUT2 on), its IRQ is not masked nor
// held back by one in service, and interrupts are on. It is taken at once, on
// the thread whose register access, mask change or InterruptsOn made it
// takeable, or on a line's service thread for what arrives from the line.
// The requests are level-sensitive: after the end of interrupt a UART that
// still asks is served again. A handler runs to its end before any
// processor operation of another thread goes on, and is never re-entered;
// while a thread has interrupts off, the lines wait for it. An empty vector
// is served as a PC's default handler serves it: the IRQ is masked, then the
// interrupt ended, so a cause left enabled with no handler behind it is
// taken once and cannot hold the machine.
#include <cstdint>

using InterruptHandler = void (*)();

std::uint8_t IoRead(std::uint16_t Address);
void IoWrite(std::uint16_t Address, std::uint8_t Value);
void InterruptsOff();
void InterruptsOn();
InterruptHandler GetInterruptVector(std::uint8_t Vector);
void SetInterruptVector(std::uint8_t Vector, InterruptHandler Handler);
// The processor's STI, HLT: interrupts on, then a wait until an interrupt has
// been served, or the timer's next tick (55 ms) has come.
void WaitForInterrupt();
