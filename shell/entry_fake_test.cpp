#include "shell/entry.h"

#include <cstdio>
#include <gtest/gtest.h>
#include <string>
#include <unistd.h>
#include <vector>

#include "platform/fake/fakes.h"
#include "platform/os/exit_chain.h"
#include "platform/pc/desqview.h"
#include "term/door_output.h"
#include "tests/support/temp_dir.h"
#include "tests/support/usage_screen.h"

namespace {

// Runs the entry on "quorix" followed by Args.
int RunEntry(std::vector<std::string> Args) {
    Args.insert(Args.begin(), "quorix");
    std::vector<char*> Argv;
    for (std::string& Arg : Args) {
        Argv.push_back(Arg.data());
    }
    Argv.push_back(nullptr);
    return QuorixMain(static_cast<int>(Args.size()), Argv.data());
}

// For the death tests: the console text goes to stderr at the program end,
// where the test can match it.
void ShowConsoleAtExit() {
    std::fputs(FakeConsoleText.c_str(), stderr);
}

class Entry : public ::testing::Test {
  protected:
    void SetUp() override {
        FakeReset();
        // Each run installs the port's exit hook afresh on an empty chain.
        ExitProc = nullptr;
    }
    void TearDown() override {
        ExitProc = nullptr;
        FakeReset();
        DvPresent = DvDetect();
    }
};

using EntryDeathTest = Entry;

TEST_F(Entry, UsageScreenBytes) {
    ShowUsage();
    std::string Expected = UsageScreen();
    EXPECT_EQ(FakeConsoleText, Expected);

    // Line by line: 65 characters each, line 15 59 with the TAB at 27.
    std::size_t Start = 0;
    for (int Line = 1; Line <= 23; ++Line) {
        std::size_t End = FakeConsoleText.find("\r\n", Start);
        ASSERT_NE(End, std::string::npos) << Line;
        std::string Text = FakeConsoleText.substr(Start, End - Start);
        EXPECT_EQ(Text.size(), Line == 15 ? 59u : 65u) << Line;
        EXPECT_EQ(Text.find('\t'), Line == 15 ? 26u : std::string::npos) << Line;
        Start = End + 2;
    }
    EXPECT_EQ(Start, FakeConsoleText.size());
}

TEST_F(Entry, UsageForNoOrUnknownMode) {
    const std::vector<std::vector<std::string>> Cases = {
        {}, {""}, {"V"}, {"/"}, {"/X"}, {"/1"}, {"/ V"}, {"v"}, {"/Z", "/V"},
    };
    for (const auto& Args : Cases) {
        FakeReset();
        ExitProc = nullptr;
        EXPECT_EQ(RunEntry(Args), 0);
        EXPECT_EQ(FakeConsoleText, UsageScreen()) << (Args.empty() ? "(none)" : Args[0]);
    }
}

TEST_F(Entry, DesqviewBannerComesFirst) {
    FakeMultitaskerVersion = 0x021A;
    EXPECT_EQ(RunEntry({}), 0);
    EXPECT_TRUE(DvPresent);
    EXPECT_EQ(FakeConsoleText, "\r\nRunning Under DESQView ver 2.26\r\n" + UsageScreen());

    FakeReset();
    ExitProc = nullptr;
    EXPECT_EQ(RunEntry({}), 0);
    EXPECT_FALSE(DvPresent);
    EXPECT_EQ(FakeConsoleText, UsageScreen());
}

TEST_F(Entry, DisplayModeWithoutFileShowsNothing) {
    TempDir Dir;
    for (const std::vector<std::string>& Args : std::vector<std::vector<std::string>>{
             {"/D"}, {"/d", ""}, {"/D", Dir / "MISSING.ANS"}, {"/D", Dir.Path()}}) {
        FakeReset();
        ExitProc = nullptr;
        EXPECT_EQ(RunEntry(Args), 0);
        EXPECT_EQ(FakeConsoleText, "") << Args.back();
    }
}

TEST_F(Entry, DisplayModeExpandsEachLine) {
    TempDir Dir;
    const std::string Blue = "\x1b[0;34;40m";
    const std::string White = "\x1b[1;37;40m";
    struct Case {
        std::string File;
        std::string Shown;
    };
    const Case Cases[] = {
        {"|01Blue\r\n|15White", "\r\n" + Blue + "Blue\r\n" + White + "White\r\n<15,0>"},
        {"|01Blue\r\n|15White\r\n", "\r\n" + Blue + "Blue\r\n" + White + "White\r\n<15,0>"},
        // The loop runs once even for an empty file.
        {"", "\r\n\r\n<15,0>"},
        // A Ctrl-Z ends the file, also in the middle of a line.
        {"ab|01c\x1ahidden\r\nmore", "\r\nab" + Blue + "c\r\n<15,0>"},
        {"one\r\n\x1atwo", "\r\none\r\n<15,0>"},
        // A lone LF is part of the line; long lines are cut to 255.
        {"a\nb\r\n" + std::string(300, 'x'), "\r\na\nb\r\n" + std::string(255, 'x') + "\r\n<15,0>"},
    };
    for (const Case& C : Cases) {
        WriteFileBytes(Dir / "SHOW.ANS", C.File);
        FakeReset();
        ExitProc = nullptr;
        EXPECT_EQ(RunEntry({"/DISPLAY", Dir / "show.ans"}), 0);
        EXPECT_EQ(FakeConsoleText, C.Shown) << C.File;
    }
}

TEST_F(Entry, DisplayIsLocalOnly) {
    // The display writes through a line of its own that no caller takes
    // part in, whatever a call before it had.
    TempDir Dir;
    WriteFileBytes(Dir / "A.ANS", "x");
    EXPECT_EQ(DisplayPipeFile(Dir / "A.ANS"), 0);
    EXPECT_EQ(FakeConsoleText, "\r\nx\r\n<15,0>");
}

TEST_F(EntryDeathTest, InteractiveModesAreSelectedByTheSecondCharacter) {
    // In an empty directory a door call stops at its first step, the
    // loading of QUORIX.CFG; the report follows the exit chain, so the
    // console is shown after it.
    TempDir Dir;
    for (const char* Param : {"/V", "/v", "-v", "xV", "/VOTE", "/N", "/new", "/C", "/c"}) {
        EXPECT_EXIT(
            {
                std::atexit(ShowConsoleAtExit);
                if (chdir(Dir.Path().c_str()) != 0) {
                    std::_Exit(99);
                }
                RunEntry({Param});
            },
            ::testing::ExitedWithCode(2), "^Runtime error 2\r\n.*QUORIX.CFG")
            << Param;
    }
}

TEST_F(EntryDeathTest, MaintenanceModeBannerBeforeTheConfiguration) {
    // Whatever the configuration loader makes of an empty directory, the
    // banner has been written before it ran.
    TempDir Dir;
    EXPECT_EXIT(
        {
            ExitProc = ShowConsoleAtExit;
            if (chdir(Dir.Path().c_str()) != 0) {
                std::_Exit(99);
            }
            Halt(RunEntry({"/maint"}));
        },
        [](int Status) { return WIFEXITED(Status) && WEXITSTATUS(Status) != 99; },
        "^\r\nQUORIX Maintanence being run... please wait this will only take a second\r\n");
}

} // namespace
