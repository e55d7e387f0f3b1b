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
// blank or at the end of the line, the rest being ignored. Nothing for an
// empty line, a sign, a word, a number glued to other characters, and a
// number above 2147483647.
std::optional<std::int32_t> LenientNumber(std::string_view Line);
// The same for a time left, and nothing - no limit - for a time left of 0
// too: boards that keep no time write 0, so it is a time not known.
std::optional<std::int32_t> TimeLeftNumber(std::string_view Line);
