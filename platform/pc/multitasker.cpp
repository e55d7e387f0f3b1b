#include "platform/pc/multitasker.h"

// There is no DESQview on Linux.
std::uint16_t MultitaskerVersion() {
    return 0;
}
void MultitaskerBeginCritical() {}
void MultitaskerEndCritical() {}
