/*
 * Checks the exact wording of the summary over a table of counts. Whole vectors are compared, so a
 * missing or extra line fails as well as a wrong word.
 */
#include "shell/maintenance_summary.h"

#include <gtest/gtest.h>

namespace {

TEST(MaintenanceSummary, CountsInTheSameWordsEveryTime) {
    struct Case {
        MaintenanceCounts Counts;
        std::vector<std::string> Lines;
    };
    // A count left out of an initializer must show up as 0 in the expected line. The rows with 0,
    // 1 and more records examined, and with 1 and 2 implausible ones, cover both forms of each
    // word that changes with its count.
    const Case Cases[] = {
        {{.Examined = 7, .Validated = 1, .VotedOut = 1, .Closed = 1},
         {"7 records examined: 1 validated, 1 voted out, 1 closed by this pass"}},
        {{.Examined = 1}, {"1 record examined: 0 validated, 0 voted out, 0 closed by this pass"}},
        {{.Examined = 0}, {"0 records examined: 0 validated, 0 voted out, 0 closed by this pass"}},
        {{.Examined = 255, .Validated = 12, .VotedOut = 3, .Closed = 40, .Implausible = 1},
         {"255 records examined: 12 validated, 3 voted out, 40 closed by this pass",
          "1 record holds more votes than voters, left for you: QUORIX.LOG names it"}},
        {{.Examined = 3, .Implausible = 2},
         {"3 records examined: 0 validated, 0 voted out, 0 closed by this pass",
          "2 records hold more votes than voters, left for you: QUORIX.LOG names them"}},
        // A new file has no records to count.
        {{.Created = true}, {"No NUV file yet: made one holding only its placeholder record"}},
    };
    for (const Case& C : Cases) {
        // The first expected line is printed to tell which row failed, so a row needs at least one
        // line.
        EXPECT_EQ(MaintenanceSummary(C.Counts), C.Lines) << C.Lines[0];
    }
}

} // namespace
