#include "platform/line/fossil_handle.h"

#include <fcntl.h>
#include <string>

#include "platform/line/line_problem.h"
#include "platform/line/line_wiring.h"

void FossilUseHandle(std::uint16_t Port, int Handle) {
    if (Handle < 0) {
        return;
    }
    if (::fcntl(Handle, F_GETFD) == -1) {
        // The BBS named a handle it did not hand over: said when the port
        // then finds no line.
        LineHandleProblemSet("DOOR32.SYS names socket handle " + std::to_string(Handle) +
                             ", which is not open in the door");
        return;
    }
    LineRewire(Port, "fd:" + std::to_string(Handle));
}
