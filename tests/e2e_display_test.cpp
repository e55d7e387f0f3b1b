// Mode /D through the real binary: a text file shown on the local screen with
// its pipe colour codes turned into ANSI colours.
#include "tests/support/pty_run.h"
#include "tests/support/temp_dir.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

namespace {

PtyResult Display(const TempDir& Dir, std::vector<std::string> Args,
                  std::vector<std::pair<std::string, std::string>> Env = {}) {
    Args.insert(Args.begin(), "/D");
    PtyRun Run = PtyCommand(QUORIX_BINARY, Args, Dir.Path());
    Run.Env = Env;
    return PtyRunProgram(Run);
}

TEST(E2eDisplay, PipeCodesBecomeColoursAndEveryLineFollowsALineEnd) {
    TempDir Dir;
    struct Case {
        const char* What;
        std::string File;
        std::string Shown;
    };
    const std::vector<Case> Cases = {
        {"two coloured lines", "|01Blue\r\n|15White",
         "\r\n\x1b[0;34;40mBlue\r\n\x1b[1;37;40mWhite\r\n"},
        {"a Ctrl-Z ends the file, inside a line too", "|02Green\r\nbefore\x1ahidden\r\nmore\r\n",
         "\r\n\x1b[0;32;40mGreen\r\nbefore\r\n"},
        {"an empty file still shows one empty line", "", "\r\n\r\n"},
        {"a last line end gives no further line", "one\r\n", "\r\none\r\n"},
        {"an empty line and a lone LF are kept", "a\r\n\r\nb\nc", "\r\na\r\n\r\nb\nc\r\n"},
        {"codes without a colour vanish, bad ones stay", "|00|01x|16y|7z||09w|1",
         "\r\n|01x"
         "y|7z|\x1b[1;34;40mw|1\r\n"},
        {"escape sequences and high bytes pass unchanged", "\x1b[2J\xb0\xdb",
         "\r\n\x1b[2J\xb0\xdb\r\n"},
    };
    for (const Case& C : Cases) {
        SCOPED_TRACE(C.What);
        WriteFileBytes(Dir / "SHOW.ANS", C.File);
        PtyResult R = Display(Dir, {"SHOW.ANS"});
        EXPECT_EQ(R.Output, C.Shown + (C.Shown.empty() ? "" : AttributesBack));
        EXPECT_EQ(R.ExitCode, 0);
    }
}

TEST(E2eDisplay, LongLineIsCutAfterExpansion) {
    // 250 characters with a code near the end: the expanded line is cut to
    // 255 characters, and the part of a line beyond 255 is skipped.
    TempDir Dir;
    std::string Line = std::string(246, 'a') + "|04END";
    std::string Over = std::string(300, 'b');
    WriteFileBytes(Dir / "LONG.ANS", Line + "\r\n" + Over + "\r\nlast");
    std::string Expanded = (std::string(246, 'a') + "\x1b[0;31;40mEND").substr(0, 255);
    PtyResult R = Display(Dir, {"LONG.ANS"});
    EXPECT_EQ(R.Output,
              "\r\n" + Expanded + "\r\n" + std::string(255, 'b') + "\r\nlast\r\n" + AttributesBack);
    EXPECT_EQ(R.ExitCode, 0);
}

TEST(E2eDisplay, FileOfManyBlocksIsShownWhole) {
    // About 300 KB: lines cross the blocks the file is read in, and one line
    // longer than 255 characters is cut where a block ends inside it.
    TempDir Dir;
    std::string File;
    std::string Shown;
    for (int Line = 0; File.size() < 300000; ++Line) {
        std::string Text = "|" + std::string(Line % 2 == 0 ? "01" : "15") + "line " +
                           std::to_string(Line) + std::string(40 + Line % 50, '.');
        std::string Colour = Line % 2 == 0 ? "\x1b[0;34;40m" : "\x1b[1;37;40m";
        if (Line % 997 == 0) {
            Text += std::string(70000, 'z');
        }
        File += Text + "\r\n";
        Shown += "\r\n" + (Colour + Text.substr(3)).substr(0, 255);
    }
    WriteFileBytes(Dir / "BIG.ANS", File + "last\x1a" + std::string(100000, 'h'));
    PtyResult R = Display(Dir, {"BIG.ANS"});
    EXPECT_EQ(R.ExitCode, 0);
    EXPECT_TRUE(R.Output == Shown + "\r\nlast\r\n" + AttributesBack)
        << R.Output.size() << " bytes, not " << Shown.size() + 8;
}

TEST(E2eDisplay, NothingToShowWritesNothing) {
    TempDir Dir;
    ASSERT_EQ(mkdir((Dir / "SUBDIR").c_str(), 0755), 0);
    WriteFileBytes(Dir / "HERE.ANS", "x");
    // No name, a missing file, a directory, and a file that is only in
    // another directory: the name is taken in the current directory alone.
    const std::vector<std::vector<std::string>> Cases = {{}, {"MISSING.ANS"}, {"SUBDIR"}};
    for (const auto& Args : Cases) {
        SCOPED_TRACE(Args.empty() ? "(no name)" : Args[0]);
        PtyResult R = Display(Dir, Args);
        EXPECT_EQ(R.Output, "");
        EXPECT_EQ(R.ExitCode, 0);
    }
    TempDir Elsewhere;
    EXPECT_EQ(Display(Elsewhere, {"HERE.ANS"}).Output, "");
    // The mode letter is the second character, whatever follows it.
    EXPECT_EQ(Display(Dir, {"HERE.ANS"}).Output, "\r\nx\r\n" + AttributesBack);
    PtyResult Long = PtyRunProgram(PtyCommand(QUORIX_BINARY, {"-display", "here.ans"}, Dir.Path()));
    EXPECT_EQ(Long.Output, "\r\nx\r\n" + AttributesBack);
}

TEST(E2eDisplay, Cp437ShownAsUtf8OnAUtf8Screen) {
    TempDir Dir;
    WriteFileBytes(Dir / "BOX.ANS", "|09\xb0\xc9\xcd\xbb");
    const std::string Utf8 =
        "\r\n\x1b[1;34;40m\xe2\x96\x91\xe2\x95\x94\xe2\x95\x90\xe2\x95\x97\r\n";
    const std::string Raw = "\r\n\x1b[1;34;40m\xb0\xc9\xcd\xbb\r\n";
    struct Case {
        const char* LcAll;
        const char* LcCtype;
        const char* Lang;
        bool Translated;
    };
    // An empty variable counts as unset; the "qq_QQ" locales are installed
    // nowhere, and the terminal is UTF-8 all the same.
    const Case Cases[] = {
        {"C.UTF-8", "", "", true},
        {"", "", "qq_QQ.UTF-8", true},
        {"", "qq_QQ.utf8", "C", true},
        {"C", "", "qq_QQ.UTF-8", false},
        {"", "qq_QQ.ISO-8859-1", "qq_QQ.UTF-8", false},
    };
    for (const Case& K : Cases) {
        SCOPED_TRACE(std::string(K.LcAll) + "|" + K.LcCtype + "|" + K.Lang);
        PtyResult R = Display(Dir, {"BOX.ANS"},
                              {{"LC_ALL", K.LcAll}, {"LC_CTYPE", K.LcCtype}, {"LANG", K.Lang}});
        EXPECT_EQ(R.Output, (K.Translated ? Utf8 : Raw) + AttributesBack);
        EXPECT_EQ(R.ExitCode, 0);
    }
}

} // namespace
