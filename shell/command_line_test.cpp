/*
 * Runs a table of argument lists through ReadCommandLine and compares the fields of the result.
 * The rows cover both spellings of --drop, its repetition, either order with --check, and the
 * point where options stop being options.
 */
#include "shell/command_line.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

using Args = std::vector<std::string>;

TEST(ReadCommandLine, TheOptionsBeforeTheMode) {
    struct Case {
        Args Given;
        bool Check;
        std::string Drop;
        Args Rest;
        // Only the beginning of the message, or empty when the arguments can be read.
        std::string Wrong;
    } Cases[] = {
        {{}, false, "", {}, ""},
        {{"/V"}, false, "", {"/V"}, ""},
        {{"/D", "FILE.ANS"}, false, "", {"/D", "FILE.ANS"}, ""},
        {{"--drop", "/sbbs/node1/DOOR32.SYS", "/V"}, false, "/sbbs/node1/DOOR32.SYS", {"/V"}, ""},
        {{"--drop=/mystic/temp1/", "/N"}, false, "/mystic/temp1/", {"/N"}, ""},
        // The last --drop counts.
        {{"--drop", "a", "--drop", "b", "/C"}, false, "b", {"/C"}, ""},
        {{"--check"}, true, "", {}, ""},
        {{"--check", "--drop", "node1"}, true, "node1", {}, ""},
        {{"--drop", "node1", "--check"}, true, "node1", {}, ""},
        // After the mode an option is the door's own parameter.
        {{"/V", "--drop", "x"}, false, "", {"/V", "--drop", "x"}, ""},
        // Another word beginning with -- is a mode parameter, as it was.
        {{"--vote"}, false, "", {"--vote"}, ""},
        {{"--drop"}, false, "", {}, "--drop takes a drop file or the directory that holds one"},
        {{"--drop", "", "/V"}, false, "", {}, "--drop takes a drop file"},
        {{"--drop=", "/V"}, false, "", {}, "--drop takes a drop file"},
        {{"--check", "/M"}, true, "", {"/M"}, "--check runs no mode: /M does not go with it"},
    };
    for (const Case& C : Cases) {
        std::string Shown;
        for (const std::string& A : C.Given) {
            Shown += A + " ";
        }
        // Adds the arguments to any failure in this pass, since the loop gives the same source
        // line for every row.
        SCOPED_TRACE(Shown);
        const CommandLine Line = ReadCommandLine(C.Given);
        // With an error expected, only the message is compared and the row's other fields are not
        // looked at. An empty Wrong cannot use starts_with, which accepts any text for an empty
        // prefix, so it is compared exactly below.
        if (!C.Wrong.empty()) {
            EXPECT_TRUE(Line.Wrong.starts_with(C.Wrong)) << Line.Wrong;
            continue;
        }
        EXPECT_EQ(Line.Wrong, "");
        EXPECT_EQ(Line.Check, C.Check);
        EXPECT_EQ(Line.Drop, C.Drop);
        EXPECT_EQ(Line.Rest, C.Rest);
    }
}

} // namespace
