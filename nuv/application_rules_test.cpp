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

} // namespace
