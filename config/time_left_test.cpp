#include "config/time_left.h"

#include <gtest/gtest.h>
#include <optional>
#include <string>

namespace {

TEST(TimeLeftNumber, WholeNumbersReadAndTheRestIsNoLimit) {
    const std::optional<std::int32_t> None;
    struct Case {
        std::string Line;
        std::optional<std::int32_t> Value;
    } Cases[] = {
        {"3600", 3600},
        // A board that keeps no time writes 0: no limit, not a call ended.
        {"0", None},
        {"0.000000", None},
        {"  0.00", None},
        {"0.99", None},
        {"1", 1},
        {"   3600.00", 3600}, // as a WWIV board writes its seconds
        {"\t59.99", 59},      // the fraction dropped, not rounded
        {"90.", 90},
        {"60 minutes", 60},
        {"2147483647", 2147483647},
        {"", None},
        {"   ", None},
        {"2147483648", None},
        {"99999999999999999999", None},
        {"-5", None},
        {"+5", None},
        {"lots", None},
        {"60min", None},
        {".5", None},
        {"1e3", None},
        {"1.5.2", None},
        {"1,5", None},
    };
    for (const Case& C : Cases) {
        EXPECT_EQ(TimeLeftNumber(C.Line), C.Value) << "\"" << C.Line << "\"";
    }
}

// A level read leniently keeps its 0: only a time left of 0 is none.
TEST(LenientNumber, ZeroIsANumber) {
    EXPECT_EQ(LenientNumber("0"), 0);
    EXPECT_EQ(LenientNumber("  0.00"), 0);
    EXPECT_EQ(LenientNumber("30"), 30);
    EXPECT_EQ(LenientNumber("lots"), std::nullopt);
}

} // namespace
