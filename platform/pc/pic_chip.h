#pragma once
// The 8259 interrupt controller as a PC's BIOS leaves it and the door's
// driver uses it: the mask register (21h), the in-service register, the
// non-specific and specific end of interrupt (OCW2) and the choice of IRR or
// ISR for reads of 20h (OCW3); fixed priority, IRQ 0 highest. A plain record
// and procedures, like platform/pc/uart_chip: the machine (uart_model) keeps
// the request lines and takes the interrupts.
#include <bit>
#include <cstdint>

struct PicChip {
    // IRQ 0, 1, 2 and 6 (timer, keyboard, cascade, floppy) on; the rest masked.
    std::uint8_t Mask = 0xB8;
    std::uint8_t InService = 0;
    bool ReadInService = false; // OCW3: reads of 20h give ISR, else IRR
};

// A write to the command register (20h).
inline void PicChipCommand(PicChip& Chip, std::uint8_t Value) {
    if ((Value & 0x18) == 0x08) { // OCW3
        if ((Value & 0x02) != 0) {
            Chip.ReadInService = (Value & 0x01) != 0;
        }
    } else if ((Value & 0x18) == 0) { // OCW2
        const int Kind = Value >> 5;
        if (Kind == 1) { // non-specific end of interrupt: the highest in service
            Chip.InService &= static_cast<std::uint8_t>(Chip.InService - 1);
        } else if (Kind == 3) { // specific end of interrupt
            Chip.InService &= static_cast<std::uint8_t>(~(1 << (Value & 7)));
        }
    }
}

// A read of the command register, with Requests the IRQ lines up now.
inline std::uint8_t PicChipReadCommand(const PicChip& Chip, std::uint8_t Requests) {
    return Chip.ReadInService ? Chip.InService : Requests;
}

// The IRQ to take now for the lines up in Requests: the highest-priority
// unmasked request, unless one of at least its priority is in service; -1
// for none.
inline int PicChipNextIrq(const PicChip& Chip, std::uint8_t Requests) {
    const std::uint8_t Asked = Requests & static_cast<std::uint8_t>(~Chip.Mask);
    if (Asked == 0) {
        return -1;
    }
    const int Highest = std::countr_zero(Asked);
    return Chip.InService != 0 && std::countr_zero(Chip.InService) <= Highest ? -1 : Highest;
}

// The interrupt is taken: Irq is in service until its end.
inline void PicChipAcknowledge(PicChip& Chip, int Irq) {
    Chip.InService |= static_cast<std::uint8_t>(1 << Irq);
}
