#pragma once
// The caller's time left as the drop files give it: CHAIN.TXT's line 16 in
// seconds (a WWIV board writes it with two decimals, "   3600.00"),
// DOOR32.SYS's line 9 in minutes. It is read leniently: a value the door
// cannot read sets no limit, where a bad number elsewhere in those files
// stops the door.
#include <cstdint>
#include <optional>
#include <string_view>

// The whole number Line begins with: blanks (spaces, tabs) before it are
// skipped, a fraction after a point is dropped, and the number ends at a
// blank or at the end of the line, the rest being ignored. Nothing - no
// limit - for an empty line, a sign, a word, a number glued to other
// characters, a number above 2147483647, and a time left of 0: boards that
// keep no time write 0, so it is a time not known.
std::optional<std::int32_t> TimeLeftNumber(std::string_view Line);
