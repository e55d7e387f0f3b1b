#pragma once
// Why the caller's line could not be had, for the call that needs one: the
// last search for a port's line by the service its setting is for that
// found none says why here, and one that found a line clears it. A DOOR32.SYS
// socket handle that is not open in the door is said apart: it is why the
// port then has no line, whatever its setting held.
#include <string>
#include <string_view>

void LineProblemSet(std::string_view Why);
void LineProblemClear();
void LineHandleProblemSet(std::string_view Why);
// The handle's problem when there is one, else the search's; "" when the
// last search found the line (or none was made).
std::string LineProblem();
