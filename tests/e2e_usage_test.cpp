// The usage screen through the real binary: exact bytes on the local screen.
#include "tests/support/pty_run.h"
#include "tests/support/temp_dir.h"
#include "tests/support/usage_screen.h"

#include <gtest/gtest.h>

namespace {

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
