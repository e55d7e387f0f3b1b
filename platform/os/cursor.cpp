#include "platform/os/cursor.h"

#include <string_view>

#include "platform/os/console.h"

namespace {

void PutSequence(std::string_view Sequence) {
    LocalConsoleWriteBlock(reinterpret_cast<const std::uint8_t*>(Sequence.data()), Sequence.size());
}

} // namespace

void SetCursorType(std::uint8_t StartLine, std::uint8_t EndLine) {
    if ((StartLine & 0x20) != 0) {
        PutSequence("\x1b[?25l");
        return;
    }
    // A cursor that covers the upper half of its cell or more is a block;
    // anything lower is an underline. Both blink, as the PC's cursor does.
    StartLine &= 0x1F;
    EndLine &= 0x1F;
    bool Block = StartLine <= EndLine && StartLine * 2 <= EndLine;
    PutSequence(Block ? "\x1b[?25h\x1b[1 q" : "\x1b[?25h\x1b[3 q");
}
