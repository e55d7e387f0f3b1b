/*
 * Keeps two texts, from a failed search and a bad handle, and picks one to report.
 */
#include "platform/line/line_problem.h"

namespace {

std::string Search;
std::string Handle;

} // namespace

void LineProblemSet(std::string_view Why) {
    Search = Why;
}

void LineProblemClear() {
    Search.clear();
    // Otherwise a later failed search would still report the old handle.
    Handle.clear();
}

void LineHandleProblemSet(std::string_view Why) {
    Handle = Why;
}

std::string LineProblem() {
    // A handle problem set alone stays unreported until a search fails too.
    if (Search.empty()) {
        return "";
    }
    return Handle.empty() ? Search : Handle;
}
