/*
 * Feeds small CHAIN.TXT files to ReadChainFile and checks the CallerRecord that comes back. Cases
 * start from ChainLines, a full sound file; a test replaces or drops lines, Join turns them into
 * bytes, and Read stores and parses them. Odd but readable files are judged by the fields they
 * give, while bad ones must end the process with a given exit code and so run as death tests.
 */
#include "config/chain_file.h"

#include <filesystem>
#include <gtest/gtest.h>
#include <optional>
#include <string>
#include <vector>

#include "platform/os/text_file.h"
#include "tests/support/temp_dir.h"

namespace {

// A CHAIN.TXT as the BBS writes it: 21 lines, with some of them replaced.
std::vector<std::string> ChainLines(std::int32_t Baud = 2400, int Port = 1) {
    std::vector<std::string> Lines = {"17",
                                      "JOHN SMITH",
                                      "John Smith",
                                      "",
                                      "27",
                                      "M",
                                      "1234",
                                      "03/01/96",
                                      "80",
                                      "25",
                                      "255",
                                      "30",
                                      "1",
                                      "1",
                                      "0",
                                      "0",
                                      "C:\\BBS\\GFILES\\",
                                      "C:\\BBS\\DATA\\",
                                      "QUORIX.LOG",
                                      std::to_string(Baud),
                                      std::to_string(Port)};
    return Lines;
}

std::string Join(const std::vector<std::string>& Lines, const std::string& LineEnd = "\r\n") {
    std::string Text;
    for (const std::string& Line : Lines) {
        Text += Line + LineEnd;
    }
    return Text;
}

// The lower-case name makes the lookup in the drop directory prove that case does not matter. Info
// starts afresh on each call, so no value from the case before can pass for one that was read.
CallerRecord Read(const TempDir& Dir, const std::string& Bytes) {
    WriteFileBytes(Dir / "chain.txt", Bytes);
    CallerRecord Info;
    ReadChainFile(Dir.Path(), Info);
    return Info;
}

TEST(ReadChainFile, TakesTheCallersLines) {
    TempDir Dir;
    std::vector<std::string> Lines = ChainLines();
    Lines[19] = "  19200 ARQ"; // leading blanks and words after the number
    CallerRecord Info = Read(Dir, Join(Lines));
    EXPECT_EQ(Info.UserNumber, 17);
    EXPECT_EQ(Info.UserName, "JOHN SMITH");
    EXPECT_EQ(Info.Sex, 'M');
    EXPECT_EQ(Info.LastCallDate, "03/01/96");
    EXPECT_EQ(Info.Baud, 19200);
    EXPECT_EQ(Info.ComPort, 1);
}

TEST(ReadChainFile, UnusualButReadableFiles) {
    TempDir Dir;
    std::string LongName(45, 'N');
    std::vector<std::string> WithLongName = ChainLines();
    WithLongName[1] = LongName;
    std::vector<std::string> Full = ChainLines();
    std::vector<std::string> EightLines(Full.begin(), Full.begin() + 8);
    std::vector<std::string> FiveLines(Full.begin(), Full.begin() + 5);
    std::vector<std::string> EmptySex = ChainLines();
    // The reader must give a carriage return here, even with LF line ends, and use up just this
    // one line; 2400 and 1 in the later fields show that it stays in step.
    EmptySex[5] = "";

    struct Case {
        const char* What;
        std::string File;
        std::string UserName;
        char Sex;
        std::int32_t Baud;
        int ComPort;
    } Cases[] = {
        {"local caller", Join(ChainLines(0, 2)), "JOHN SMITH", 'M', 0, 2},
        {"negative speed", Join(ChainLines(-1, 1)), "JOHN SMITH", 'M', -1, 1},
        {"fast modem", Join(ChainLines(115200, 255)), "JOHN SMITH", 'M', 115200, 255},
        {"45-character name", Join(WithLongName), LongName, 'M', 2400, 1},
        {"only 8 lines", Join(EightLines), "JOHN SMITH", 'M', 0, 0},
        {"ends before the sex line", Join(FiveLines), "JOHN SMITH", TextEndOfFile, 0, 0},
        {"empty sex line", Join(EmptySex), "JOHN SMITH", '\r', 2400, 1},
        // As a board on Linux writes it.
        {"LF line ends", Join(ChainLines(), "\n"), "JOHN SMITH", 'M', 2400, 1},
        {"LF line ends, empty sex line", Join(EmptySex, "\n"), "JOHN SMITH", '\r', 2400, 1},
        {"CR line ends", Join(ChainLines(), "\r"), "JOHN SMITH", 'M', 2400, 1},
        {"empty file", "", "", TextEndOfFile, 0, 0},
    };
    for (const Case& C : Cases) {
        CallerRecord Info = Read(Dir, C.File);
        SCOPED_TRACE(C.What);
        EXPECT_EQ(Info.UserName, C.UserName);
        EXPECT_EQ(Info.Sex, C.Sex);
        EXPECT_EQ(Info.Baud, C.Baud);
        EXPECT_EQ(Info.ComPort, C.ComPort);
    }
}

// Line 16: the seconds left, a limit only when they can be read.
TEST(ReadChainFile, SecondsLeftWhenReadable) {
    TempDir Dir;
    const std::optional<std::int64_t> None;
    struct Case {
        const char* What;
        const char* Line16; // null: the file ends after line 15
        std::optional<std::int64_t> SecondsLeft;
    } Cases[] = {
        {"seconds", "3600", 3600},
        {"as a WWIV board writes them", "    754.00", 754},
        {"0: a board that keeps no time", "0", None},
        {"empty line", "", None},
        {"a word", "plenty", None},
        {"negative", "-60", None},
        {"the file ends before", nullptr, None},
    };
    for (const Case& C : Cases) {
        SCOPED_TRACE(C.What);
        std::vector<std::string> Lines = ChainLines();
        if (C.Line16 == nullptr) {
            Lines.resize(15);
        } else {
            Lines[15] = C.Line16;
        }
        CallerRecord Info = Read(Dir, Join(Lines));
        EXPECT_EQ(Info.SecondsLeft, C.SecondsLeft);
        // The lines after it are read as before.
        EXPECT_EQ(Info.Baud, C.Line16 == nullptr ? 0 : 2400);
        EXPECT_EQ(Info.ComPort, C.Line16 == nullptr ? 0 : 1);
    }
}

// EXPECT_EXIT runs its statement in a child process, so the stop does not end the test itself.
// Code 201 is a number out of range, such as 40000 for the signed 16-bit user number; 106 is text
// that is no number.
TEST(ReadChainFileDeathTest, BadFilesStop) {
    TempDir Dir;
    struct Case {
        std::string File;
        int Code;
    } Cases[] = {
        {Join(ChainLines(2400, 300)), 201}, // no such port number
        {Join(ChainLines(2400, -1)), 201},
        {"40000\r\n", 201},
        {"seventeen\r\n", 106},
    };
    for (const Case& C : Cases) {
        EXPECT_EXIT(Read(Dir, C.File), testing::ExitedWithCode(C.Code), "") << C.File.substr(0, 8);
    }
    // No CHAIN.TXT in the drop directory, and no drop directory at all.
    std::filesystem::create_directory(Dir / "NODE1");
    CallerRecord Info;
    // Code 2 means the directory is there but holds no drop file, 3 that the directory itself is
    // missing. A chain.txt written by the cases above lies one level up and does not count.
    EXPECT_EXIT(ReadChainFile(Dir / "NODE1/", Info), testing::ExitedWithCode(2), "");
    EXPECT_EXIT(ReadChainFile(Dir / "NODE2/", Info), testing::ExitedWithCode(3), "");
}

} // namespace
