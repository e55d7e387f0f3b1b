#include "platform/os/text_file.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/temp_dir.h"

namespace {

TextFile Open(const TempDir& Dir, std::string_view Bytes) {
    WriteFileBytes(Dir / "T.TXT", Bytes);
    return TextOpen(Dir / "T.TXT", TextLineEnds::Any);
}

TextFile Open(const TempDir& Dir, std::string_view Bytes, TextLineEnds Ends) {
    WriteFileBytes(Dir / "T.TXT", Bytes);
    return TextOpen(Dir / "T.TXT", Ends);
}

// Every line of the file as TextReadLine gives it, up to the end of the file.
std::vector<std::string> AllLines(TextFile& File) {
    std::vector<std::string> Lines;
    while (!TextEof(File)) {
        Lines.push_back(TextReadLine(File));
    }
    return Lines;
}

using Lines = std::vector<std::string>;

TEST(TextFile, LineEnds) {
    struct Case {
        const char* What;
        std::string Bytes;
        Lines Any; // files a sysop or a board may write on Linux
        Lines Cr;  // files shown as they stand
    };
    const std::string Long = std::string(300, 'x');
    const Case Cases[] = {
        {"CR LF", "one\r\ntwo\r\n", {"one", "two"}, {"one", "two"}},
        {"CR alone", "one\rtwo\r", {"one", "two"}, {"one", "two"}},
        {"LF alone", "one\ntwo\n", {"one", "two"}, {"one\ntwo\n"}},
        {"mixed", "a\r\nb\nc\rd\r\n", {"a", "b", "c", "d"}, {"a", "b\nc", "d"}},
        // LF CR is an LF ending one line and a CR ending the next, empty one.
        {"LF CR", "a\n\rb", {"a", "", "b"}, {"a\n", "b"}},
        {"CR CR LF", "a\r\r\nb", {"a", "", "b"}, {"a", "", "b"}},
        {"empty lines", "\n\n\r\n", {"", "", ""}, {"\n\n"}},
        {"Ctrl-Z ends the file",
         "a\nb\x1a"
         "c\nd",
         {"a", "b"},
         {"a\nb"}},
        {"Ctrl-Z at a line's start",
         "a\n\x1a"
         "b",
         {"a"},
         {"a\n"}},
        {"255 kept, the rest of the line skipped",
         Long + "\nnext\r\nlast",
         {std::string(255, 'x'), "next", "last"},
         {std::string(255, 'x'), "last"}},
        {"last line without an end", "one\r\nlast", {"one", "last"}, {"one", "last"}},
        {"last line LF-ended", "one\nlast\n", {"one", "last"}, {"one\nlast\n"}},
        {"nothing", "", {}, {}},
    };
    TempDir Dir;
    for (const Case& C : Cases) {
        TextFile Any = Open(Dir, C.Bytes, TextLineEnds::Any);
        EXPECT_EQ(AllLines(Any), C.Any) << C.What;
        TextFile Cr = Open(Dir, C.Bytes, TextLineEnds::Cr);
        EXPECT_EQ(AllLines(Cr), C.Cr) << C.What;
    }
}

TEST(TextFile, EndOfFile) {
    TempDir Dir;
    TextFile File = Open(Dir, "one\r\nlast", TextLineEnds::Any);
    EXPECT_EQ(TextReadLine(File), "one");
    EXPECT_FALSE(TextEof(File));
    EXPECT_EQ(TextReadLine(File), "last");
    EXPECT_TRUE(TextEof(File));
    EXPECT_LT(File.File.Fd, 0); // its last block is in hand
    EXPECT_EQ(TextReadLine(File), "");
    // A file of one block is closed by the open.
    EXPECT_LT(Open(Dir, "short\r\n").File.Fd, 0);

    // A Ctrl-Z is the end whatever follows it.
    TextFile CtrlZ = Open(Dir, "ab\x1a"
                               "cd\r\nef");
    EXPECT_EQ(TextReadLine(CtrlZ), "ab");
    EXPECT_TRUE(TextEof(CtrlZ));
    EXPECT_EQ(TextReadChar(CtrlZ), TextEndOfFile);
    EXPECT_EQ(TextReadLine(CtrlZ), "");
}

TEST(TextFile, BlockBoundariesAreInvisible) {
    TempDir Dir;
    // A CR LF split by the end of the first block, a long line that crosses
    // into the third, a number split in two, a Ctrl-Z after the second.
    std::string Bytes(TextBlockSize - 12, 'a');
    Bytes += "\r\nbbbbbbbbb\r";
    ASSERT_EQ(Bytes.size(), TextBlockSize);
    Bytes += "\n" + std::string(TextBlockSize - 2, 'c') + std::string(300, 'd') + "\r\n";
    Bytes += std::string(TextBlockSize - 3 - Bytes.size() % TextBlockSize, 'e') + "\r\n1";
    Bytes += "23\r\nlast\x1ahidden";
    TextFile File = Open(Dir, Bytes);
    EXPECT_GE(File.File.Fd, 0); // open while blocks are left to read
    EXPECT_EQ(TextReadLine(File), std::string(255, 'a'));
    EXPECT_EQ(TextReadLine(File), "bbbbbbbbb");
    EXPECT_EQ(TextReadLine(File), std::string(255, 'c'));
    TextSkipLine(File);
    EXPECT_EQ(TextReadNumberLine(File, 0, 999), 123);
    EXPECT_EQ(TextReadLine(File), "last");
    EXPECT_TRUE(TextEof(File));
    EXPECT_LT(File.File.Fd, 0); // its last block is in hand
    // A file of one block is closed by the open.
    EXPECT_LT(Open(Dir, "short\r\n").File.Fd, 0);

    // Runs give the same characters as single reads, up to the Ctrl-Z.
    TextFile Runs = Open(Dir, Bytes);
    std::string ByRuns;
    while (!TextEof(Runs)) {
        std::string Run = TextReadRun(Runs);
        ASSERT_FALSE(Run.empty());
        ASSERT_LE(Run.size(), TextBlockSize);
        ByRuns += Run;
    }
    EXPECT_EQ(ByRuns, Bytes.substr(0, Bytes.find('\x1a')));
    EXPECT_EQ(TextReadRun(Runs), "");
}

TEST(TextFile, NumbersAndCharacters) {
    TempDir Dir;
    TextFile File = Open(Dir, "3 votes\r\n   5\r\n-7\r\nyes\r\n\r\nN");
    EXPECT_EQ(TextReadNumberLine(File, -32768, 32767), 3);
    EXPECT_EQ(TextReadNumberLine(File, -32768, 32767), 5);
    EXPECT_EQ(TextReadNumberLine(File, -32768, 32767), -7);
    EXPECT_EQ(TextReadCharLine(File), 'y');
    EXPECT_EQ(TextReadCharLine(File), '\r'); // an empty line
    EXPECT_EQ(TextReadCharLine(File), 'N');
    EXPECT_EQ(TextReadCharLine(File), TextEndOfFile);
    EXPECT_EQ(TextReadNumberLine(File, -32768, 32767), 0);

    // The same with LF line ends: a number ends at the LF, an empty line
    // gives CR all the same.
    TextFile Lf = Open(Dir, "3\n   5 votes\n\nyes\n");
    EXPECT_EQ(TextReadNumberLine(Lf, -32768, 32767), 3);
    EXPECT_EQ(TextReadNumberLine(Lf, -32768, 32767), 5);
    EXPECT_EQ(TextReadCharLine(Lf), '\r');
    EXPECT_EQ(TextReadCharLine(Lf), 'y');
    EXPECT_TRUE(TextEof(Lf));
    // Where a lone LF is a character, it is the number's end no more.
    TextFile Cr = Open(Dir, "3\n4\r\n", TextLineEnds::Cr);
    EXPECT_EXIT(TextReadNumberLine(Cr, -32768, 32767), testing::ExitedWithCode(106), "");
}

TEST(TextFileDeathTest, BadNumbersStop) {
    TempDir Dir;
    EXPECT_EXIT(
        {
            TextFile File = Open(Dir, "five\r\n");
            TextReadNumberLine(File, -32768, 32767);
        },
        testing::ExitedWithCode(106), "");
    EXPECT_EXIT(
        {
            TextFile File = Open(Dir, "40000\r\n");
            TextReadNumberLine(File, -32768, 32767);
        },
        testing::ExitedWithCode(201), "");
    EXPECT_EXIT(
        {
            TextFile File = Open(Dir, "99999999999999999999999\r\n");
            TextReadNumberLine(File, -32768, 32767);
        },
        testing::ExitedWithCode(201), "");
}

} // namespace
