#pragma once
// DOOR32.SYS, the drop file of the BBS packages that run doors on a socket,
// read when DropDir holds no CHAIN.TXT (config/drop_file.h). One value a
// line:
//   1 comm type: 0 local, 1 serial, 2 telnet
//   2 comm or socket handle
//   3 baud
//   4 the BBS's name and version
//   5 the user's record number (from 1)
//   6 real name
//   7 handle: the caller's name in the door
//   8 security level, 9 minutes left, 10 emulation
//   11 node number
#include <string_view>

#include "config/chain_file.h"

inline constexpr std::string_view Door32FileName = "DOOR32.SYS";

// Reads the DOOR32.SYS at Path into Info. A serial or telnet call is a remote
// call on port 1; a telnet call's socket handle K is the line of port 1 from
// now on, whatever QUORIX_COM1 says (platform/line/fossil_handle.h). A serial
// call, and a telnet call without a handle that is open in the door, use
// QUORIX_COM1.
void ReadDoor32File(std::string_view Path, CallerRecord& Info);
