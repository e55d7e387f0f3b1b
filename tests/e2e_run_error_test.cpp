// The run-time error stop through the real binary: the report on the local
// screen and the error number as the exit code.
#include "tests/support/fixture.h"
#include "tests/support/pty_run.h"
#include "tests/support/run_detached.h"
#include "tests/support/temp_dir.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/socket.h>
#include <unistd.h>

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

// With no local screen the report goes to standard error, and a stop once
// the board is known leaves its line in QUORIX.LOG.
TEST(E2eRunError, WithNoTerminalTheReportGoesToStandardErrorAndTheLog) {
    TempDir Dir;
    FixtureBbs Bbs = FixtureDefault(Dir.Path());
    Bbs.Applicants = {FixtureApplicant("Jane Doe")};
    FixtureWrite(Bbs);
    // A USERS.DAT of another host version: /M stops with 100 naming it.
    WriteFileBytes(Bbs.HostDataDir + "USERS.DAT", std::string(1000, 'x'));
    DetachedResult D;
    D = RunDetached({QUORIX_BINARY, {"/M"}, Bbs.Root, {}});
    EXPECT_EQ(D.ExitCode, 100);
    EXPECT_TRUE(D.Err.starts_with("Runtime error 100\n")) << D.Err;
    EXPECT_NE(D.Err.find("USERS.DAT"), std::string::npos) << D.Err;
    std::vector<std::string> Log = FixtureLogMessages(Bbs);
    ASSERT_EQ(Log.size(), 1u);
    EXPECT_TRUE(Log[0].starts_with("Runtime error 100: USERS.DAT")) << Log[0];
    // Before the board is known (a drive letter without its setting) the
    // report still reaches standard error.
    WriteFileBytes(Bbs.Root + "QUORIX.CFG", "C:\\BBS\\DATA\\\r\n");
    D = RunDetached({QUORIX_BINARY, {"/M"}, Bbs.Root, {}});
    EXPECT_EQ(D.ExitCode, 15);
    EXPECT_TRUE(D.Err.starts_with("Runtime error 15\n")) << D.Err;
}

// The report on standard error follows the locale, as a Linux program's
// does (a sysop's script may append it to a log of his own).
TEST(E2eRunError, TheReportOnStandardErrorFollowsTheLocale) {
    TempDir Dir;
    FixtureBbs Bbs = FixtureDefault(Dir.Path());
    FixtureWrite(Bbs);
    for (const auto& [Locale, Half] : {std::pair{"C.UTF-8", "\xc2\xbd"}, std::pair{"C", "\xab"}}) {
        SCOPED_TRACE(Locale);
        DetachedResult D =
            RunDetached({QUORIX_BINARY,
                         {"/M"},
                         Bbs.Root,
                         {{"QUORIX_HOST", "enigma:" + Dir / "nowhere"}, {"LC_ALL", Locale}}});
        EXPECT_EQ(D.ExitCode, 2);
        EXPECT_NE(
            D.Err.find(std::string(", the ENiGMA") + Half + " user database QUORIX_HOST names"),
            std::string::npos)
            << D.Err;
    }
}

// A door on standard I/O: standard error is the caller's line too, and the
// report must not reach him.
TEST(E2eRunError, NothingExtraReachesACallerOnStandardIo) {
    TempDir Dir;
    FixtureBbs Bbs = FixtureDefault(Dir.Path());
    Bbs.ChainLines = FixtureChainLines("Wren Hall", 2, 2400, 1);
    Bbs.Users.push_back({.Name = "Wren Hall", .SecurityLevel = 50});
    Bbs.Applicants = {FixtureApplicant("Nora Quill")};
    Bbs.Users.push_back({.Name = "Nora Quill"});
    FixtureWrite(Bbs);
    // The stop: USERS.DAT of another host version, at the first pass.
    WriteFileBytes(Bbs.HostDataDir + "USERS.DAT", std::string(1000, 'x'));
    int Pair[2];
    ASSERT_EQ(::socketpair(AF_UNIX, SOCK_STREAM, 0, Pair), 0);
    DetachedResult D =
        RunDetached({QUORIX_BINARY, {"/V"}, Bbs.Root, {{"QUORIX_COM1", "stdio"}}, Pair[1]});
    ::close(Pair[1]);
    std::string Caller;
    char Block[4096];
    ::fcntl(Pair[0], F_SETFL, O_NONBLOCK);
    for (ssize_t Got; (Got = ::read(Pair[0], Block, sizeof Block)) > 0;) {
        Caller.append(Block, static_cast<std::size_t>(Got));
    }
    ::close(Pair[0]);
    EXPECT_EQ(D.ExitCode, 100);
    EXPECT_EQ(Caller.find("Runtime error"), std::string::npos) << Caller;
    std::vector<std::string> Log = FixtureLogMessages(Bbs);
    ASSERT_FALSE(Log.empty());
    EXPECT_TRUE(Log.back().starts_with("Runtime error 100: USERS.DAT")) << Log.back();
}

} // namespace
