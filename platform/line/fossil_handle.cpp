/*
 * Publishes an open descriptor as a port's line setting in the environment.
 */
#include "platform/line/fossil_handle.h"

#include <cstdlib>
#include <fcntl.h>
#include <string>

void FossilUseHandle(std::uint16_t Port, int Handle) {
    // F_GETFD fails for a number that is not open.
    if (Handle < 0 || ::fcntl(Handle, F_GETFD) == -1) {
        return;
    }
    const std::string Name = "QUORIX_COM" + std::to_string(Port);
    const std::string Setting = "fd:" + std::to_string(Handle);
    ::setenv(Name.c_str(), Setting.c_str(), 1);
}
