#pragma once
// A port served by a descriptor the BBS handed over, as a DOOR32.SYS telnet
// call names it: the FOSSIL service's own setting for the port
// (QUORIX_COM<N>) is made "fd:K" for the rest of the run, whatever it was.
#include <cstdint>

void FossilUseHandle(std::uint16_t Port, int Handle);
