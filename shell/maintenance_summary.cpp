/*
 * Turns the counts of a maintenance pass into one or two lines of text. A created file returns
 * early with a line of its own; otherwise the totals come first, and a second line follows only
 * when Implausible is above zero.
 */
#include "shell/maintenance_summary.h"

#include <cstdint>

namespace {

// Only 1 takes the singular, so a count of 0 gives "0 records".
std::string Records(std::uint32_t Count) {
    return std::to_string(Count) + (Count == 1 ? " record" : " records");
}

} // namespace

std::vector<std::string> MaintenanceSummary(const MaintenanceCounts& Counts) {
    if (Counts.Created) {
        return {"No NUV file yet: made one holding only its placeholder record"};
    }
    // The same words every time, so a script can read the counts.
    std::vector<std::string> Lines = {
        Records(Counts.Examined) + " examined: " + std::to_string(Counts.Validated) +
        " validated, " + std::to_string(Counts.VotedOut) + " voted out, " +
        std::to_string(Counts.Closed) + " closed by this pass"};
    if (Counts.Implausible > 0) {
        // Noun, verb and pronoun follow the same count: 1 gives "1 record holds ... names it", 2
        // gives "2 records hold ... names them".
        Lines.push_back(Records(Counts.Implausible) +
                        (Counts.Implausible == 1 ? " holds" : " hold") +
                        " more votes than voters, left for you: QUORIX.LOG names " +
                        (Counts.Implausible == 1 ? "it" : "them"));
    }
    return Lines;
}
