#pragma once
// The local cursor shape, as the PC video service sets it: the cursor's start
// and end scan lines. Start line bit 20h hides the cursor. Local screen only;
// nothing goes to the caller.
#include <cstdint>

void SetCursorType(std::uint8_t StartLine, std::uint8_t EndLine);
