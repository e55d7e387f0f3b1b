// The usage screen through the real binary: exact bytes on the local screen.
#include "shell/command_line.h"
#include "tests/support/pty_run.h"
#include "tests/support/run_detached.h"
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

// --help: the Linux usage on standard output, exit 0, the screen left
// alone; the bare door's usage screen stays the board's.
TEST(E2eUsage, HelpGoesToStandardOutput) {
    TempDir Dir;
    PtyResult R = PtyRunProgram(
        PtyCommand("/bin/sh", {"-c", "\"$0\" --help > help.txt", QUORIX_BINARY}, Dir.Path()));
    EXPECT_EQ(R.ExitCode, 0);
    EXPECT_EQ(R.Output, "");
    const std::string Help = ReadFileBytes(Dir / "help.txt");
    EXPECT_EQ(Help, HelpText);
    EXPECT_TRUE(Help.starts_with("usage: quorix [--drop PATH] MODE\n")) << Help;
    for (const char* Named :
         {"--drop PATH", "--check", "--version", "/V", "/N", "/C", "/M", "/D FILE", "DOOR.SYS"}) {
        EXPECT_NE(Help.find(Named), std::string::npos) << Named;
    }
    // Each option under its own heading, every line within 80 columns.
    const std::size_t Sysop = Help.find("The sysop's commands");
    EXPECT_LT(Help.find("  --help "), Sysop) << Help;
    for (const char* Command : {"--validate ", "--vote-out ", "--reopen ", "--close "}) {
        EXPECT_GT(Help.find(std::string("  ") + Command), Sysop) << Command;
    }
    for (std::size_t At = 0, End; (End = Help.find('\n', At)) != std::string::npos; At = End + 1) {
        EXPECT_LE(End - At, 80U) << Help.substr(At, End - At);
    }
    DetachedResult D = RunDetached({QUORIX_BINARY, {"--help"}, Dir.Path(), {}});
    EXPECT_EQ(D.ExitCode, 0);
    EXPECT_EQ(D.Out, HelpText);
    EXPECT_EQ(D.Err, "");
}

} // namespace
