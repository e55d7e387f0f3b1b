#pragma once
// A port served by a descriptor the BBS handed over, as a DOOR32.SYS telnet
// call names it: when Handle is open in the door, the line's setting for
// the port (platform/line/line_wiring.h) is made "fd:K" for the
// rest of the run, whatever it was. A handle that is not open here (a board that runs
// its doors on standard I/O and writes its own socket's number) leaves the
// setting alone.
#include <cstdint>

void FossilUseHandle(std::uint16_t Port, int Handle);
