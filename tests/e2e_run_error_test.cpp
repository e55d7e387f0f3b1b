// The run-time error stop through the real binary: the report on the local
// screen and the error number as the exit code.
#include "tests/support/pty_run.h"
#include "tests/support/temp_dir.h"

#include <gtest/gtest.h>

namespace {

const std::string MaintenanceBanner =
    "\r\nQUORIX Maintanence being run... please wait this will only take a second\r\n";

// The two report lines at the end of Output: "Runtime error N" and what failed.
struct Report {
    std::string Before;
    std::string Line1;
    std::string Line2;
};

Report SplitReport(const std::string& Output) {
    Report R;
    std::size_t At = Output.rfind("Runtime error ");
    if (At == std::string::npos) {
        R.Before = Output;
        return R;
    }
    R.Before = Output.substr(0, At);
    std::string Rest = Output.substr(At);
    std::size_t End1 = Rest.find("\r\n");
    R.Line1 = Rest.substr(0, End1);
    if (End1 != std::string::npos) {
        R.Line2 = Rest.substr(End1 + 2);
    }
    return R;
}

TEST(E2eRunError, MissingConfigurationStopsWithTwo) {
    TempDir Dir;
    PtyResult R = PtyRunProgram(PtyCommand(QUORIX_BINARY, {"/M"}, Dir.Path()));
    Report Rep = SplitReport(R.Output);
    EXPECT_EQ(Rep.Before, MaintenanceBanner);
    EXPECT_EQ(Rep.Line1, "Runtime error 2");
    // The second line says which file, and ends the output.
    EXPECT_NE(Rep.Line2.find("QUORIX.CFG"), std::string::npos) << Rep.Line2;
    ASSERT_GE(Rep.Line2.size(), 2u);
    EXPECT_EQ(Rep.Line2.substr(Rep.Line2.size() - 2), "\r\n");
    EXPECT_EQ(Rep.Line2.find("\r\n"), Rep.Line2.size() - 2);
    EXPECT_EQ(R.ExitCode, 2);
}

TEST(E2eRunError, InvalidThresholdInConfigurationStopsWith106) {
    TempDir Dir;
    std::string Cfg;
    for (const char* Line : {"DATA\\", "SCREENS\\", "KEEP\\", "SYSTEM\\", "HOST\\", "DROP\\"}) {
        Cfg += std::string(Line) + "\r\n";
    }
    Cfg += "three\r\n3\r\n10\r\nA\r\nN\r\nY\r\n";
    WriteFileBytes(Dir / "QUORIX.CFG", Cfg);
    PtyResult R = PtyRunProgram(PtyCommand(QUORIX_BINARY, {"/M"}, Dir.Path()));
    Report Rep = SplitReport(R.Output);
    EXPECT_EQ(Rep.Before, MaintenanceBanner);
    EXPECT_EQ(Rep.Line1, "Runtime error 106");
    EXPECT_NE(Rep.Line2.find("QUORIX.CFG"), std::string::npos) << Rep.Line2;
    EXPECT_EQ(R.ExitCode, 106);
}

} // namespace
