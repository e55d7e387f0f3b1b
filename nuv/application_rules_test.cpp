#include "nuv/application_rules.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace {

using namespace std::string_literals;

TEST(ApplicationFileName, FromTheFirstEightCharacters) {
    struct Case {
        std::string Name, File;
    };
    const Case Cases[] = {
        {"John Smith", "John_Smi.USR"},
        {"Al", "Al.USR"},
        {"J.Doe", "J\xfe"
                  "Doe.USR"},
        {"Dr.Un", "Dr.Un.USR"},
        // Characters that would lead out of DataDir.
        {"../etc/x", "\xfe\xfe_etc_x.USR"},
        {"a/b\\c", "a_b_c.USR"},
        {"nul\0x"s, "nul_x.USR"},
        {"", ".USR"},
    };
    for (const Case& C : Cases) {
        EXPECT_EQ(ApplicationFileName(C.Name), C.File) << C.Name;
    }
}

TEST(ApplicationChooseFileName, ASharedNameTakesAFreeVariant) {
    NuvRecord John = NuvNew();
    John.Name = "John Smithers";
    John.InfoFileName = "JOHN_SMI.USR";
    NuvRecord Closed = John;
    Closed.Name = "John Smitty";
    Closed.InfoFileName = "John_Sm1.USR";
    Closed.Closed = true;
    auto On = [](std::vector<std::string> Files) {
        return [Files](const std::string& F) {
            return std::find(Files.begin(), Files.end(), F) != Files.end();
        };
    };
    std::vector<NuvRecord> Records = {John, Closed};
    // Another open applicant's file: the first free variant.
    EXPECT_EQ(ApplicationChooseFileName("John Smith", Records, On({"John_Smi.USR"})),
              "John_Sm1.USR");
    EXPECT_EQ(
        ApplicationChooseFileName("John Smith", Records, On({"John_Smi.USR", "John_Sm1.USR"})),
        "John_Sm2.USR");
    // No file yet, or the applicant's own file: the name itself.
    EXPECT_EQ(ApplicationChooseFileName("John Smith", Records, On({})), "John_Smi.USR");
    EXPECT_EQ(ApplicationChooseFileName("John Smithers", Records, On({"John_Smi.USR"})),
              "John_Smi.USR");
    // A stray file that no open record names is replaced, as before.
    EXPECT_EQ(ApplicationChooseFileName("John Smith", {Closed}, On({"John_Smi.USR"})),
              "John_Smi.USR");
}

TEST(ApplicationStamps, TwelveHourTimeAndMonthDay) {
    EXPECT_EQ(ApplicationTime(0, 15), "12:15am");
    EXPECT_EQ(ApplicationTime(9, 5), "9:05am");
    EXPECT_EQ(ApplicationTime(12, 30), "12:30pm");
    EXPECT_EQ(ApplicationTime(13, 5), "1:05pm");
    EXPECT_EQ(ApplicationTime(23, 59), "11:59pm");
    EXPECT_EQ(ApplicationDate(7, 4), "7/4");
    EXPECT_EQ(ApplicationDate(12, 25), "12/25");
}

TEST(ApplicationAnswerText, MarkersTakeTheAnswersInTurn) {
    AnswerList Answers;
    for (int K = 1; K <= AnswerCount; ++K) {
        Answers[static_cast<std::size_t>(K)] = "a" + std::to_string(K);
    }
    const std::string Field = "\x1b[s";
    const std::string Back = "\x1b[u\x1b[C";
    EXPECT_EQ(ApplicationAnswerText("Name: *\r\nFrom: *\r\n", Answers),
              "Name: " + Field + "a1" + Back + "\r\nFrom: " + Field + "a2" + Back + "\r\n");
    // Forty-one markers: the last has no answer.
    std::string Expected;
    for (int K = 1; K <= AnswerCount; ++K) {
        Expected += Field + "a" + std::to_string(K) + Back;
    }
    EXPECT_EQ(ApplicationAnswerText(std::string(41, '*'), Answers), Expected + Field + Back);
    // A Ctrl-Z ends the template; it is not copied.
    EXPECT_EQ(ApplicationAnswerText("x*\x1ay*", Answers), "x" + Field + "a1" + Back);
    // Fewer answers than markers: the rest are empty.
    AnswerList Few;
    Few[1] = "only";
    EXPECT_EQ(ApplicationAnswerText("**", Few), Field + "only" + Back + Field + Back);
}

TEST(FormCursor, FollowsTheColumnAsATerminalDoes) {
    struct Case {
        std::string Drawn;
        int Column;
    } Cases[] = {
        {"", 0},
        {"Name: ", 6},
        {"Name: \r", 0},
        {"ab\ncd", 4}, // a lone LF only moves down
        {"abc\b", 2},
        {"a\tb", 9},
        {"\x1b[1;37;40mName", 4}, // colours take no column
        {"\x1b[10C", 10},
        {"abc\x1b[2D", 1},
        {"\x1b[5;20H", 19},
        {"\x1b[12G", 11},
        {"ab\x1b[sxyz\x1b[u", 2},
        {std::string(80, 'x'), 0}, // the 80th character takes the cursor to the next line
        {std::string(85, 'x'), 5},
        {"\xdb\xb0", 2}, // code page 437 art
    };
    for (const Case& C : Cases) {
        FormCursor Cursor;
        Cursor.Draw(C.Drawn);
        EXPECT_EQ(Cursor.Column, C.Column) << C.Drawn.substr(0, 20);
    }
    EXPECT_TRUE(FormAnswerFits(6, 73));
    EXPECT_FALSE(FormAnswerFits(6, 74));
}

// A long answer is not drawn over by what follows it: the cursor stays after
// it, so the form's next line comes below the whole answer.
TEST(ApplicationAnswerText, AnAnswerTooLongForItsLineIsNotDrawnOver) {
    AnswerList Answers;
    Answers[1] = "Newt";
    Answers[2] = std::string(74, 'x');
    Answers[3] = "Leeds";
    const std::string Field = "\x1b[s";
    const std::string Back = "\x1b[u\x1b[C";
    EXPECT_EQ(ApplicationAnswerText("Name: *\r\nHobby: *\r\nCity: *\r\n", Answers),
              "Name: " + Field + "Newt" + Back + "\r\nHobby: " + Field + Answers[2] +
                  "\r\nCity: " + Field + "Leeds" + Back + "\r\n");
    // At column 7, 72 characters end the line short of its last column.
    AnswerList Edge;
    Edge[1] = std::string(72, 'x');
    EXPECT_EQ(ApplicationAnswerText("Hobby: *", Edge), "Hobby: " + Field + Edge[1] + Back);
    Edge[1] += 'x';
    EXPECT_EQ(ApplicationAnswerText("Hobby: *", Edge), "Hobby: " + Field + Edge[1]);
}

} // namespace
