/*
 * Checks how DOOR32.SYS becomes a CallerRecord and when its socket handle takes over port 1. The
 * tests call ReadChainFile, so the choice between the drop files is covered as well, and they see
 * the effect on the line in QUORIX_COM1. That variable belongs to the whole process, so a test
 * that looks at it sets or clears it first. Files with junk in them must stop the run and are
 * tried as death tests.
 */
#include "config/door32_file.h"

#include <cstdlib>
#include <gtest/gtest.h>
#include <optional>
#include <string>
#include <sys/socket.h>
#include <unistd.h>
#include <vector>

#include "tests/support/temp_dir.h"

namespace {

std::string Join(const std::vector<std::string>& Lines, const std::string& LineEnd = "\r\n") {
    std::string Text;
    for (const std::string& Line : Lines) {
        Text += Line + LineEnd;
    }
    return Text;
}

// The eleven lines as a board writes them for a telnet caller.
std::vector<std::string> Door32Lines(const std::string& Comm = "2", const std::string& Handle = "7",
                                     const std::string& Baud = "115200") {
    return {Comm, Handle, Baud, "Some BBS 3.19", "12", "Jane Doe", "JD", "50", "60", "1", "3"};
}

// An unset variable gets a text of its own, which tells it from an empty one and keeps a null
// pointer out of the string.
std::string Line1Setting() {
    const char* Setting = std::getenv("QUORIX_COM1");
    return Setting == nullptr ? "(unset)" : Setting;
}

TEST(ReadDoor32File, TheCallAndItsLine) {
    TempDir Dir;
    // The caller's socket, handed over by the board as descriptor K; 999 is
    // a handle that is not open in the door.
    int Pair[2];
    // A real descriptor is needed, since a handle that is not open leaves QUORIX_COM1 alone. The
    // pair stays open until the last case has run.
    ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, Pair), 0);
    const std::string K = std::to_string(Pair[0]);
    std::vector<std::string> Full = Door32Lines("2", K);
    std::vector<std::string> ThreeLines(Full.begin(), Full.begin() + 3);
    std::vector<std::string> LongName = Full;
    LongName[6] = std::string(45, 'N');
    struct Case {
        const char* What;
        std::string File;
        std::string UserName;
        std::int16_t UserNumber;
        std::int32_t Baud;
        int ComPort;
        int Node;
        std::string Line1; // QUORIX_COM1 afterwards; "stdio" before every case
    } Cases[] = {
        {"telnet on socket K", Join(Full), "JD", 12, 115200, 1, 3, "fd:" + K},
        {"LF line ends, as a board on Linux writes", Join(Full, "\n"), "JD", 12, 115200, 1, 3,
         "fd:" + K},
        {"telnet without a handle", Join(Door32Lines("2", "-1")), "JD", 12, 115200, 1, 3, "stdio"},
        {"telnet on a handle not open here", Join(Door32Lines("2", "999")), "JD", 12, 115200, 1, 3,
         "stdio"},
        {"serial", Join(Door32Lines("1", "3", "38400")), "JD", 12, 38400, 1, 3, "stdio"},
        {"local", Join(Door32Lines("0", "0", "0")), "JD", 12, 0, 0, 3, "stdio"},
        {"local whatever the speed", Join(Door32Lines("0", "5", "2400")), "JD", 12, 0, 0, 3,
         "stdio"},
        {"remote without a speed", Join(Door32Lines("2", K, "0")), "JD", 12, 1, 1, 3, "fd:" + K},
        {"45-character handle", Join(LongName), std::string(45, 'N'), 12, 115200, 1, 3, "fd:" + K},
        {"only three lines", Join(ThreeLines), "", 0, 115200, 1, 0, "fd:" + K},
        {"ends after the comm type", "2\r\n", "", 0, 1, 1, 0, "stdio"},
        {"no line ends, words after numbers",
         "2 telnet\r\n " + K + " socket\r\n57600\r\nX\r\n3\r\nA\rB", "B", 3, 57600, 1, 0,
         "fd:" + K},
        {"empty file", "", "", 0, 0, 0, 0, "stdio"},
    };
    for (const Case& C : Cases) {
        SCOPED_TRACE(C.What);
        ::setenv("QUORIX_COM1", "stdio", 1);
        WriteFileBytes(Dir / "door32.sys", C.File);
        CallerRecord Info;
        // DOOR32.SYS holds neither sex nor date. These values would survive if the reader merely
        // skipped the fields, so the checks below prove that it clears them.
        Info.Sex = 'M';
        Info.LastCallDate = "01/01/95";
        ReadChainFile(Dir.Path(), Info);
        EXPECT_EQ(Info.UserName, C.UserName);
        EXPECT_EQ(Info.UserNumber, C.UserNumber);
        // Speed 0 marks a local caller, so a remote call with 0 on its speed line gives 1, and a
        // local call gives 0 even when the line says 2400.
        EXPECT_EQ(Info.Baud, C.Baud);
        EXPECT_EQ(Info.ComPort, C.ComPort);
        EXPECT_EQ(Info.Node, C.Node);
        EXPECT_EQ(Info.Sex, 0);
        EXPECT_EQ(Info.LastCallDate, "");
        // A file that ends after the comm type must leave "stdio": its missing handle reads as 0,
        // which is not to be taken for descriptor 0.
        EXPECT_EQ(Line1Setting(), C.Line1);
    }
    ::unsetenv("QUORIX_COM1");
    close(Pair[0]);
    close(Pair[1]);
}

// Line 9: the minutes left, a limit only when they can be read.
TEST(ReadDoor32File, MinutesLeftWhenReadable) {
    TempDir Dir;
    const std::optional<std::int64_t> None;
    struct Case {
        const char* What;
        const char* Line9; // null: the file ends after line 8
        std::optional<std::int64_t> SecondsLeft;
    } Cases[] = {
        {"an hour", "60", 3600},
        {"one minute", " 1", 60},
        {"0: a board that keeps no time", "0", None},
        {"empty line", "", None},
        {"a word", "lots", None},
        {"negative", "-1", None},
        {"the file ends before", nullptr, None},
    };
    for (const Case& C : Cases) {
        SCOPED_TRACE(C.What);
        std::vector<std::string> Lines = Door32Lines("0", "0", "0");
        if (C.Line9 == nullptr) {
            Lines.resize(8);
        } else {
            Lines[8] = C.Line9;
        }
        WriteFileBytes(Dir / "DOOR32.SYS", Join(Lines));
        CallerRecord Info;
        Info.SecondsLeft = 99; // a reading before: not kept
        ReadChainFile(Dir.Path(), Info);
        // Minutes are multiplied by 60, so "60" gives 3600; 0 and below give no limit rather than
        // one already used up.
        EXPECT_EQ(Info.SecondsLeft, C.SecondsLeft);
        // The node line after it is read as before.
        EXPECT_EQ(Info.Node, C.Line9 == nullptr ? 0 : 3);
    }
}

TEST(ReadDoor32File, ChainTxtWinsWhenBothAreThere) {
    TempDir Dir;
    ::unsetenv("QUORIX_COM1");
    WriteFileBytes(Dir / "DOOR32.SYS", Join(Door32Lines()));
    std::vector<std::string> Chain(21, "");
    Chain[0] = "4";
    Chain[1] = "CHAIN CALLER";
    Chain[19] = "0";
    Chain[20] = "0";
    WriteFileBytes(Dir / "Chain.Txt", Join(Chain));
    CallerRecord Info;
    ReadChainFile(Dir.Path(), Info);
    // Had DOOR32.SYS been read, the name would be JD and the speed 115200.
    EXPECT_EQ(Info.UserName, "CHAIN CALLER");
    EXPECT_EQ(Info.Baud, 0);
    EXPECT_EQ(Line1Setting(), "(unset)");
}

TEST(ReadDoor32FileDeathTest, JunkStops) {
    TempDir Dir;
    std::vector<std::string> BigUser = Door32Lines();
    BigUser[4] = "40000";
    std::vector<std::string> BigNode = Door32Lines();
    BigNode[10] = "70000";
    struct Case {
        const char* What;
        std::string File;
        int Code;
    } Cases[] = {
        {"a word for the comm type", "telnet\r\n7\r\n", 106},
        {"comm type 3", Join(Door32Lines("3")), 201},
        {"a word for the handle", Join(Door32Lines("2", "sock")), 106},
        {"a handle beyond 32 bits", Join(Door32Lines("2", "4294967296")), 201},
        {"a word for the speed", Join(Door32Lines("2", "7", "fast")), 106},
        {"a user number beyond 16 bits", Join(BigUser), 201},
        {"a node beyond 65535", Join(BigNode), 201},
    };
    for (const Case& C : Cases) {
        WriteFileBytes(Dir / "DOOR32.SYS", C.File);
        CallerRecord Info;
        // The stop happens in a child process, so the loop goes on. Words after a number are
        // accepted, as in "2 telnet", but a word in its place ends with 106 and a number out of
        // range with 201.
        EXPECT_EXIT(ReadChainFile(Dir.Path(), Info), testing::ExitedWithCode(C.Code), "") << C.What;
    }
}

} // namespace
