#include "platform/line/fossil_handle.h"

#include <fcntl.h>
#include <string>

#include "platform/line/line_wiring.h"

void FossilUseHandle(std::uint16_t Port, int Handle) {
    if (Handle < 0 || ::fcntl(Handle, F_GETFD) == -1) {
        return;
    }
    LineRewire(Port, "fd:" + std::to_string(Handle));
}
