/*
 * Checks the pure text helpers behind door output against fixed strings, without writing to a
 * screen or port. The colour tests come first because pipe code expansion builds on those
 * sequences. Loops over cases stream the input into the assertion, so a failure names its case.
 */
#include "term/door_output.h"

#include <gtest/gtest.h>

namespace {

// Spelled out as bytes rather than taken from PipeColour, so a wrong table entry cannot make both
// sides of a comparison agree.
const std::string Blue = "\x1b[0;34;40m";
const std::string Magenta = "\x1b[0;35;40m";
const std::string Grey = "\x1b[0;37;40m";
const std::string BrightRed = "\x1b[1;31;40m";
const std::string Red = "\x1b[0;31;40m";
const std::string BrightWhite = "\x1b[1;37;40m";

TEST(PipeColour, TableAndNumbersWithoutColour) {
    // Entry 0 only keeps the index equal to the colour number; the escape byte is added in the
    // comparison.
    const char* Expected[16] = {"",          "[0;34;40m", "[0;32;40m", "[0;36;40m",
                                "[0;31;40m", "[0;35;40m", "[0;33;40m", "[0;37;40m",
                                "[1;30;40m", "[1;34;40m", "[1;32;40m", "[1;36;40m",
                                "[1;31;40m", "[1;35;40m", "[1;33;40m", "[1;37;40m"};
    for (int N = 1; N <= 15; ++N) {
        EXPECT_EQ(PipeColour(N), "\x1b" + std::string(Expected[N])) << N;
        // Ten bytes replace a three-byte code, which is the growth of 7 the length tests count on.
        EXPECT_EQ(PipeColour(N).size(), 10u) << N;
    }
    for (int N : {0, 16, 50, 99, 255, -1}) {
        EXPECT_EQ(PipeColour(N), "") << N;
    }
}

// In "|01|00|01" the blue sequence fills positions 1 to 10 and the "|00" at 11 vanishes. The scan
// resumes at 12, already on the "0" of the last code, so that code stays as text.
TEST(ExpandPipeCodes, Cases) {
    struct Case {
        std::string In;
        std::string Out;
    };
    const Case Cases[] = {
        {"", ""},
        {"plain text", "plain text"},
        {"|01Hello|07", Blue + "Hello" + Grey},
        // Codes without a colour are removed.
        {"|00Text", "Text"},
        {"|16Text", "Text"},
        {"|99Text", "Text"},
        // The character after a removed code is not examined.
        {"|00|01", "|01"},
        {"|01|00|01", Blue + "|01"},
        // Back to back codes are all expanded.
        {"|04|12Hi", Red + BrightRed + "Hi"},
        // A "|" without two digits after it inside the text stays.
        {"||01", "|" + Blue},
        {"|7x", "|7x"},
        {"100|", "100|"},
        {"abc|5", "abc|5"},
        {"abc|", "abc|"},
        {"|", "|"},
        {"abc|05", "abc" + Magenta},
        // Only two digits are taken.
        {"|123", BrightRed + "3"},
        {"a|15", "a" + BrightWhite},
    };
    for (const Case& C : Cases) {
        EXPECT_EQ(ExpandPipeCodes(C.In), C.Out) << C.In;
    }
}

TEST(ExpandPipeCodes, ResultIsCutTo255) {
    // 250 characters with a code near the end grow by 7 and lose the tail,
    // even inside the inserted sequence.
    std::string In = std::string(245, 'x') + "|01abc";
    ASSERT_EQ(In.size(), 251u);
    std::string Out = ExpandPipeCodes(In);
    // The full expansion is 245 + 10 + 3 = 258 characters, so the cut at 255 drops exactly "abc".
    EXPECT_EQ(Out, (std::string(245, 'x') + Blue + "abc").substr(0, 255));
    EXPECT_EQ(Out.size(), 255u);

    // Here 253 characters would become 260, so only the first five bytes of the colour sequence
    // fit.
    std::string Cut = ExpandPipeCodes(std::string(250, 'y') + "|15");
    EXPECT_EQ(Cut, std::string(250, 'y') + BrightWhite.substr(0, 5));
}

TEST(ExpandPipeCodes, LongerInputIsTakenAt255) {
    EXPECT_EQ(ExpandPipeCodes(std::string(300, 'z')), std::string(255, 'z'));
}

// A minus sign counts as one of the two characters, so -42 gives "-4".
TEST(NumberText, CutToTwoCharacters) {
    struct Case {
        std::int32_t Value;
        const char* Text;
    };
    const Case Cases[] = {{0, "0"},    {7, "7"},    {42, "42"}, {99, "99"},
                          {100, "10"}, {255, "25"}, {-5, "-5"}, {-42, "-4"}};
    for (const Case& C : Cases) {
        EXPECT_EQ(NumberText(C.Value), C.Text) << C.Value;
    }
}

// Padding is a minimum width, not a cut: 123 and 65535, the largest value the type holds, come out
// whole.
TEST(TwoDigits, LeadingZeroForOneDigit) {
    struct Case {
        std::uint16_t Value;
        const char* Text;
    };
    const Case Cases[] = {{0, "00"},  {5, "05"},    {9, "09"},
                          {10, "10"}, {123, "123"}, {65535, "65535"}};
    for (const Case& C : Cases) {
        EXPECT_EQ(TwoDigits(C.Value), C.Text) << C.Value;
    }
}

} // namespace
