// The bundled sample BBS as `make run` uses it: generated fresh by
// quorix-sample, then the door run from its directory.
#include "tests/support/pty_run.h"
#include "tests/support/temp_dir.h"

#include <gtest/gtest.h>
#include <regex>

namespace {

// Builds the sample in Dir/BBS/ and returns that directory.
std::string MakeSample(const TempDir& Dir) {
    std::string Bbs = Dir / "BBS/";
    PtyResult Made = PtyRunProgram(
        PtyCommand(QUORIX_SAMPLE_TOOL, {std::string(QUORIX_SOURCE_DIR) + "/sample", Bbs}));
    EXPECT_EQ(Made.ExitCode, 0) << Made.Output;
    return Bbs;
}

TEST(E2eSample, WelcomeScreenShowsEveryPipeColour) {
    TempDir Dir;
    std::string Bbs = MakeSample(Dir);
    PtyResult R = PtyRunProgram(PtyCommand(QUORIX_BINARY, {"/D", "WELCOME.ANS"}, Bbs));
    EXPECT_EQ(R.ExitCode, 0);
    ASSERT_EQ(R.Output.substr(0, 2), "\r\n");
    // Every code was expanded: no "|" and two digits remain, and each of the
    // fifteen colours is shown.
    for (std::size_t At = R.Output.find('|'); At != std::string::npos;
         At = R.Output.find('|', At + 1)) {
        ASSERT_FALSE(At + 2 < R.Output.size() && isdigit(R.Output[At + 1]) &&
                     isdigit(R.Output[At + 2]))
            << R.Output.substr(At, 10);
    }
    // No line is so long that the cut to 255 leaves half a colour sequence.
    EXPECT_EQ(std::regex_search(R.Output, std::regex("\x1b\\[[0-9;]*\r")), false);
    const char* Colours[] = {"0;34", "0;32", "0;36", "0;31", "0;35", "0;33", "0;37", "1;30",
                             "1;34", "1;32", "1;36", "1;31", "1;35", "1;33", "1;37"};
    for (const char* Colour : Colours) {
        EXPECT_NE(R.Output.find("\x1b[" + std::string(Colour) + ";40m"), std::string::npos)
            << Colour;
    }
}

TEST(E2eSample, ConfigurationLoadsFromTheSampleDirectory) {
    // QUORIX.CFG names its directories relative to the BBS directory; the
    // host's STRING.DAT and the door's nuvstr.ans are found through them.
    TempDir Dir;
    std::string Bbs = MakeSample(Dir);
    PtyResult R = PtyRunProgram(PtyCommand(QUORIX_BINARY, {"/M"}, Bbs));
    EXPECT_EQ(R.Output.find("Runtime error"), std::string::npos) << R.Output;
    EXPECT_EQ(R.ExitCode, 0);
}

// The sample's sysop validated Milo, lowered Ivy and deleted Rook by hand:
// the pass says so, and a second pass finds nothing more to change.
TEST(E2eSample, MaintenanceEndsWithWhatItsPassChanged) {
    TempDir Dir;
    std::string Bbs = MakeSample(Dir);
    const std::string Banner =
        "\r\nQUORIX Maintanence being run... please wait this will only take a second\r\n";
    PtyResult R = PtyRunProgram(PtyCommand(QUORIX_BINARY, {"/M"}, Bbs));
    EXPECT_EQ(R.ExitCode, 0);
    EXPECT_EQ(R.Output,
              Banner + "7 records examined: 1 validated, 1 voted out, 1 closed by this pass\r\n");
    R = PtyRunProgram(PtyCommand(QUORIX_BINARY, {"/M"}, Bbs));
    EXPECT_EQ(R.Output,
              Banner + "7 records examined: 0 validated, 0 voted out, 0 closed by this pass\r\n");
}

// One key once the door shows Before and waits for input.
void KeyAt(PtySession& S, const std::string& Before, const std::string& Key) {
    ASSERT_TRUE(PtyWaitFor(S, Before, 10000)) << Before;
    ASSERT_TRUE(PtyWaitInputWait(S, 10000)) << Before;
    PtySend(S, Key);
}

TEST(E2eSample, TheSysopVotesAtTheKeyboard) {
    TempDir Dir;
    std::string Bbs = MakeSample(Dir);
    PtySession S;
    ASSERT_TRUE(PtyStart(S, PtyCommand(QUORIX_BINARY, {"/V"}, Bbs)));
    const std::string Pause = "Press a key";
    KeyAt(S, Pause, "x");
    KeyAt(S, "Go on voting?", "y");
    KeyAt(S, "I ran a small board of my own years ago.", "x");
    KeyAt(S, "(A)\x1b[0;37mbstain \x1b[1;30m: \x1b[1;37m\x1b[s", "y");
    KeyAt(S, "(y/N) \x1b[1;37m\x1b[s", "n");
    KeyAt(S, Pause, "x");
    KeyAt(S, "Go on voting?", "n");
    KeyAt(S, Pause, "x");
    PtyResult R = PtyFinish(S, 10000);
    EXPECT_EQ(R.ExitCode, 1) << R.Output;
    std::string Nuv = ReadFileBytes(Bbs + "DATA/quorix.DAT");
    // Nora Quill, the first applicant: a second YES, and the sysop among
    // her voters after Wren Halloway.
    ASSERT_GE(Nuv.size(), 4686u);
    EXPECT_EQ(Nuv[70], 2);
    EXPECT_EQ(Nuv.substr(2633 + 41, 6), std::string("\x05Sysop"));
}

TEST(E2eSample, GeneratorRefusesADirectoryInUse) {
    TempDir Dir;
    WriteFileBytes(Dir / "KEEPME.TXT", "x");
    PtyResult R = PtyRunProgram(
        PtyCommand(QUORIX_SAMPLE_TOOL, {std::string(QUORIX_SOURCE_DIR) + "/sample", Dir.Path()}));
    EXPECT_NE(R.ExitCode, 0);
    EXPECT_EQ(ReadFileBytes(Dir / "KEEPME.TXT"), "x");
    EXPECT_FALSE(PathExists(Dir / "QUORIX.CFG"));
}

} // namespace
