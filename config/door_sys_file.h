#pragma once
// DOOR.SYS, the drop file most boards write: 52 lines, or the older 31 that
// are its start. One value a line; the door reads:
//   1 the port: COM0: a local call, COMn: port n
//   2 the speed: 0 a local call too
//   4 the node
//   10 the user's full name
//   15 his security level
//   17 the date of his last call
//   18 the seconds he has left, 19 the minutes, read when 18 is empty
//   36 his alias (52-line form): his name in the door when not empty, as
//      boards that run on handles fill it
// A file that ends early leaves numbers at 0 and texts empty, as CHAIN.TXT
// does, but one without a name line (fewer than 10 lines) stops with 100.
#include <cstdint>
#include <optional>
#include <string_view>

#include "config/chain_file.h"

// The port a DOOR.SYS port line names: "COM0:" 0, "COMn:" n, letter case
// aside, the colon optional, blanks around it skipped. None for anything
// else (a word, an empty line, a number above 65535).
std::optional<std::uint16_t> DoorSysPort(std::string_view Line);

// Reads the DOOR.SYS at Path into Info. A port line that names no port
// stops with 106, a port above 255 with 201, each naming the line.
void ReadDoorSysFile(std::string_view Path, CallerRecord& Info);
