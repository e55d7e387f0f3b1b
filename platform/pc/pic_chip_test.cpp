// The 8259 as a record: which request is taken, and what the command
// register's writes do to the in-service register and to reads of 20h.
#include "platform/pc/pic_chip.h"

#include <gtest/gtest.h>

namespace {

TEST(PicChip, NextIrqByPriorityMaskAndInService) {
    struct Case {
        const char* What;
        std::uint8_t Mask;
        std::uint8_t InService;
        std::uint8_t Requests;
        int Taken;
    };
    const Case Cases[] = {
        {"nothing asks", 0x00, 0x00, 0x00, -1},
        {"IRQ 4 alone", 0xA8, 0x00, 0x10, 4},
        {"IRQ 4 masked as at start", 0xB8, 0x00, 0x10, -1},
        {"IRQ 3 before IRQ 4", 0xA0, 0x00, 0x18, 3},
        {"masked IRQ 3 leaves IRQ 4", 0xA8, 0x00, 0x18, 4},
        {"IRQ 4 in service holds IRQ 4 back", 0xA8, 0x10, 0x10, -1},
        {"IRQ 4 in service holds lower IRQ 5 back", 0x00, 0x10, 0x20, -1},
        {"IRQ 4 in service lets higher IRQ 3 in", 0x00, 0x10, 0x08, 3},
    };
    for (const Case& C : Cases) {
        PicChip Chip{.Mask = C.Mask, .InService = C.InService, .ReadInService = false};
        EXPECT_EQ(PicChipNextIrq(Chip, C.Requests), C.Taken) << C.What;
    }
}

TEST(PicChip, EndsOfInterruptAndRegisterReads) {
    PicChip Chip;
    EXPECT_EQ(Chip.Mask, 0xB8);
    PicChipAcknowledge(Chip, 3);
    PicChipAcknowledge(Chip, 4);
    EXPECT_EQ(PicChipReadCommand(Chip, 0x18), 0x18); // IRR by default
    PicChipCommand(Chip, 0x0B);                      // OCW3: read ISR
    EXPECT_EQ(PicChipReadCommand(Chip, 0x00), 0x18);
    PicChipCommand(Chip, 0x20); // non-specific: the highest in service goes
    EXPECT_EQ(Chip.InService, 0x10);
    PicChipAcknowledge(Chip, 3);
    PicChipCommand(Chip, 0x64); // specific, IRQ 4
    EXPECT_EQ(Chip.InService, 0x08);
    PicChipCommand(Chip, 0x08); // OCW3 without its read bit changes nothing
    EXPECT_EQ(PicChipReadCommand(Chip, 0x00), 0x08);
    PicChipCommand(Chip, 0x0A); // back to IRR
    EXPECT_EQ(PicChipReadCommand(Chip, 0x01), 0x01);
}

} // namespace
