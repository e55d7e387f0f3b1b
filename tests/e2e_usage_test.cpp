// The usage screen through the real binary: exact bytes on the local screen.
#include "tests/support/pty_run.h"
#include "tests/support/temp_dir.h"

#include <gtest/gtest.h>

namespace {

// One line of the screen: Lead blanks, the text, blanks up to 65 characters.
std::string UsageLine(std::size_t Lead, std::string_view Text = "") {
    std::string Line(Lead, ' ');
    Line += Text;
    Line.resize(65, ' ');
    return Line + "\r\n";
}

std::string UsageScreen() {
    std::string Blank = UsageLine(65);
    std::string S = Blank + Blank + Blank + Blank;
    S += UsageLine(7, "Command line paramaters:") + Blank;
    S += UsageLine(9, "/V   Vote on current users in limbo") + Blank;
    S += UsageLine(9, "/N   Fill out new user app") + Blank;
    S += UsageLine(9, "/C   Check for access or if voted on") + Blank;
    S += UsageLine(9, "/M   Maintanece checks users in limbo") + Blank;
    // The one short line: 59 characters with a TAB in it.
    S += std::string(9, ' ') + "/D [FileName]    \t" + std::string(32, ' ') + "\r\n";
    S += UsageLine(14, "Display an ansi containing RG Pipe Codes") + Blank;
    S += UsageLine(7, "NOTE:  Maintanence need not be run daily but is just");
    S += UsageLine(14, "a fixer for any wierd problems one may get");
    S += Blank + Blank + Blank;
    S += UsageLine(7, "Works for renegade 12-25 on up.");
    return S;
}

TEST(E2eUsage, ScreenIsExactAndExitCodeIsZero) {
    ASSERT_EQ(UsageScreen().size(), 22u * 67 + 61);
    TempDir Dir;
    // No parameter, a parameter without a second character, and letters
    // that select no mode.
    const std::vector<std::vector<std::string>> Cases = {{}, {"V"}, {"/X"}, {"/1"}, {"/"}};
    for (const auto& Args : Cases) {
        SCOPED_TRACE(Args.empty() ? "(none)" : Args[0]);
        PtyResult R = PtyRunProgram(PtyCommand(QUORIX_BINARY, Args, Dir.Path()));
        EXPECT_EQ(R.Output, UsageScreen());
        EXPECT_EQ(R.ExitCode, 0);
        EXPECT_FALSE(R.TimedOut);
    }
}

} // namespace
