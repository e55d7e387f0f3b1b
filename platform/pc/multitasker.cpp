#include "platform/pc/multitasker.h"

namespace {

// There is no DESQview on Linux.
std::uint16_t NoVersion() {
    return 0;
}
void NoRegion() {}

} // namespace

constexpr MultitaskerOpsTable MultitaskerOpsLinux = {
    .Version = NoVersion,
    .BeginCritical = NoRegion,
    .EndCritical = NoRegion,
};
constinit MultitaskerOpsTable MultitaskerOps = MultitaskerOpsLinux;
