/*
 * Tests the DOOR.SYS reader with files built from one good 52-line sample. Short cuts the sample,
 * With replaces one line and Join makes the bytes, so a case states just what differs from a good
 * file. Apart from the port line, which is tested directly, the cases go through ReadChainFile on
 * a directory, and so also cover finding the file, under door.sys in one test and DOOR.SYS in the
 * other.
 */
#include "config/door_sys_file.h"

#include <gtest/gtest.h>
#include <optional>
#include <string>
#include <vector>

#include "tests/support/temp_dir.h"

namespace {

// Puts an end after each line, the last one too. A file whose last line has none is made by adding
// that text after the call.
std::string Join(const std::vector<std::string>& Lines, const std::string& LineEnd = "\r\n") {
    std::string Text;
    for (const std::string& Line : Lines) {
        Text += Line + LineEnd;
    }
    return Text;
}

// The 52 lines as a board writes them for a caller on port 2, node 3.
std::vector<std::string> DoorSysLines() {
    std::vector<std::string> Lines = {
        "COM2:",    "38400", "8",        "3",           "Y",         "Y",         "N",
        "Y",        "N",     "Jane Doe", "Springfield", "555-1234",  "555-4321",  "SECRET",
        "50",       "12",    "12/30/26", "2700",        "45",        "GR",        "24",
        "N",        "1",     "1",        "01/01/99",    "17",        "Z",         "0",
        "0",        "0",     "9999",     "01/02/70",    "C:\\BBS\\", "C:\\BBS\\", "Sysop",
        "JD",       "00:00", "Y",        "Y",           "Y",         "14",        "0",
        "12/30/26", "10:00", "12:00",    "0",           "0",         "0",         "0",
        "",         "0",     "0",
    };
    return Lines;
}

// Counts from the top: 31 gives the older form, without an alias line, and 9 stops just before the
// name.
std::vector<std::string> Short(std::size_t Count) {
    std::vector<std::string> Lines = DoorSysLines();
    Lines.resize(Count);
    return Lines;
}

// Line counts from 1, as the format is described, and must lie within Lines. The list is taken by
// value and returned, so calls can be nested to change several lines.
std::vector<std::string> With(std::vector<std::string> Lines, std::size_t Line, std::string Text) {
    Lines[Line - 1] = std::move(Text);
    return Lines;
}

TEST(DoorSysPort, TheLineOne) {
    const std::optional<std::uint16_t> None;
    struct Case {
        const char* Line;
        std::optional<std::uint16_t> Port;
    } Cases[] = {
        {"COM0:", 0},     {"COM1:", 1},     {"com2:", 2},     {"COM3", 3},      {"  COM4:  ", 4},
        {"COM255:", 255}, {"COM256:", 256}, {"COM:", None},   {"COM", None},    {"", None},
        {"1", None},      {"COMX:", None},  {"COM1:2", None}, {"COM 1:", None}, {"COM99999:", None},
    };
    // COM256: gives 256 here, since this function accepts what fits 16 bits. COM99999: has few
    // enough digits but is too large, and in COM1:2 the colon is not last, so it is taken for a
    // bad digit.
    for (const Case& C : Cases) {
        EXPECT_EQ(DoorSysPort(C.Line), C.Port) << "'" << C.Line << "'";
    }
}

TEST(ReadDoorSysFile, TheCaller) {
    TempDir Dir;
    const std::optional<std::int64_t> None;
    struct Case {
        const char* What;
        std::string File;
        std::string UserName;
        std::int32_t Baud;
        int ComPort;
        int Node;
        int Level;
        std::optional<std::int64_t> SecondsLeft;
    } Cases[] = {
        {"52 lines, the alias his name", Join(DoorSysLines()), "JD", 38400, 2, 3, 50, 2700},
        {"LF line ends", Join(DoorSysLines(), "\n"), "JD", 38400, 2, 3, 50, 2700},
        {"31 lines: the real name", Join(Short(31)), "Jane Doe", 38400, 2, 3, 50, 2700},
        {"an empty alias", Join(With(DoorSysLines(), 36, "")), "Jane Doe", 38400, 2, 3, 50, 2700},
        {"an alias of blanks", Join(With(DoorSysLines(), 36, "   ")), "Jane Doe", 38400, 2, 3, 50,
         2700},
        {"a local call on COM0:", Join(With(DoorSysLines(), 1, "COM0:")), "JD", 0, 0, 3, 50, 2700},
        {"a local call at speed 0", Join(With(DoorSysLines(), 2, "0")), "JD", 0, 0, 3, 50, 2700},
        {"minutes when the seconds are empty", Join(With(DoorSysLines(), 18, "")), "JD", 38400, 2,
         3, 50, 45 * 60},
        {"seconds unreadable: no limit", Join(With(DoorSysLines(), 18, "soon")), "JD", 38400, 2, 3,
         50, None},
        {"neither: no limit", Join(With(With(DoorSysLines(), 18, ""), 19, "")), "JD", 38400, 2, 3,
         50, None},
        {"ends after the name", Join(Short(10)), "Jane Doe", 38400, 2, 3, 0, None},
        {"ends after the seconds", Join(Short(18)), "Jane Doe", 38400, 2, 3, 50, 2700},
        {"the last line without its end", Join(Short(9)) + "Jane Doe", "Jane Doe", 38400, 2, 3, 0,
         None},
    };
    for (const Case& C : Cases) {
        SCOPED_TRACE(C.What);
        WriteFileBytes(Dir / "door.sys", C.File);
        CallerRecord Info;
        // DOOR.SYS supplies no value for this field, so the reader has to clear what the record
        // held; the last check of the loop looks for that 0.
        Info.Sex = 'M';
        ReadChainFile(Dir.Path(), Info);
        EXPECT_EQ(Info.UserName, C.UserName);
        EXPECT_EQ(Info.Baud, C.Baud);
        EXPECT_EQ(Info.ComPort, C.ComPort);
        EXPECT_EQ(Info.Node, C.Node);
        EXPECT_EQ(Info.SecurityLevel, C.Level);
        EXPECT_EQ(Info.SecondsLeft, C.SecondsLeft);
        EXPECT_EQ(Info.Sex, 0);
    }
}

// Covers the faults that end the program. The empty file must stop at the missing name with 100,
// not at the port with 106, because the port is read only if there is a line. COM300: is well
// formed but above 255, hence 201 where MODEM gives 106.
TEST(ReadDoorSysFileDeathTest, BadFilesStopNamingTheLine) {
    TempDir Dir;
    struct Case {
        std::string File;
        int Code;
        const char* Said;
    } Cases[] = {
        {Join(Short(9)), 100, "caller's name from .*DOOR.SYS, line 10: the file ends before it"},
        {"", 100, "line 10"},
        {Join(With(DoorSysLines(), 1, "MODEM")), 106, "port from .*line 1 \\('MODEM'\\)"},
        {Join(With(DoorSysLines(), 1, "COM300:")), 201, "COM0: to COM255:"},
        {Join(With(DoorSysLines(), 2, "fast")), 106, "line 2"},
        {Join(With(DoorSysLines(), 15, "high")), 106, "line 15"},
    };
    for (const Case& C : Cases) {
        WriteFileBytes(Dir / "DOOR.SYS", C.File);
        CallerRecord Info;
        // The call runs in a child process, so its exit does not end the test. Said is a regular
        // expression matched against the error output, which is why the parentheses in the table
        // are escaped.
        EXPECT_EXIT(ReadChainFile(Dir.Path(), Info), testing::ExitedWithCode(C.Code), C.Said)
            << C.File.substr(0, 12);
    }
}

} // namespace
