#include "platform/text_file.h"

#include <gtest/gtest.h>

#include "tests/support/temp_dir.h"

namespace {

TextFile Open(const TempDir& Dir, std::string_view Bytes) {
    WriteFileBytes(Dir / "T.TXT", Bytes);
    return TextOpen(Dir / "T.TXT");
}

TEST(TextFile, LineEndsAndEndOfFile) {
    TempDir Dir;
    // CR LF, CR alone, a lone LF inside a line, a last line without an end.
    TextFile File = Open(Dir, "one\r\ntwo\rthr\nee\r\nlast");
    EXPECT_EQ(TextReadLine(File), "one");
    EXPECT_EQ(TextReadLine(File), "two");
    EXPECT_EQ(TextReadLine(File), "thr\nee");
    EXPECT_FALSE(TextEof(File));
    EXPECT_EQ(TextReadLine(File), "last");
    EXPECT_TRUE(TextEof(File));
    EXPECT_LT(File.File.Fd, 0); // its last block is in hand
    // A file of one block is closed by the open.
    EXPECT_LT(Open(Dir, "short\r\n").File.Fd, 0);
    EXPECT_EQ(TextReadLine(File), "");
}

TEST(TextFile, CtrlZEndsTheFile) {
    TempDir Dir;
    TextFile File = Open(Dir, "ab\x1a"
                              "cd\r\nef");
    EXPECT_EQ(TextReadLine(File), "ab");
    EXPECT_TRUE(TextEof(File));
    EXPECT_EQ(TextReadChar(File), TextEndOfFile);
    EXPECT_EQ(TextReadLine(File), "");
}

TEST(TextFile, LongLinesKeep255) {
    TempDir Dir;
    TextFile File = Open(Dir, std::string(300, 'x') + "\r\nnext");
    EXPECT_EQ(TextReadLine(File), std::string(255, 'x'));
    EXPECT_EQ(TextReadLine(File), "next");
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
