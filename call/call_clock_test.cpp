/*
 * Checks the clock decisions on both sides of their edges with made-up millisecond readings, so no
 * test sleeps or depends on the machine's clock. Larger sets of cases sit in tables, and the loop
 * streams a row's label or input into the failure message, since the row cannot be told from the
 * line number. The warning texts are compared whole, line breaks included, so a change of wording
 * has to be made here too.
 */
#include "call/call_clock.h"

#include <gtest/gtest.h>
#include <optional>
#include <string>

namespace {

TEST(SecondsSetting, WholeSecondsOrTheDefault) {
    struct Case {
        const char* Text;
        // The default passed in is 180 and no accepted text below is worth 180, so that value in a
        // row means the text was refused.
        std::int32_t Value;
    } Cases[] = {
        {nullptr, 180},
        {"", 180},
        {"0", 0},
        {"1", 1},
        {"007", 7},
        {"600", 600},
        {"2147483647", 2147483647},
        {"-1", 180},
        {"+5", 180},
        {" 5", 180},
        {"5 ", 180},
        {"1.5", 180},
        {"2x", 180},
        {"three", 180},
        {"2147483648", 180},
        {"99999999999999999999", 180},
    };
    for (const Case& C : Cases) {
        EXPECT_EQ(SecondsSetting(C.Text, 180), C.Value) << (C.Text ? C.Text : "(unset)");
    }
}

TEST(CallLimitsOf, TheSettingsAndTheDeadline) {
    const CallLimits Defaults = CallLimitsOf(nullptr, nullptr, std::nullopt, 5000);
    EXPECT_EQ(Defaults.IdleSeconds, 180);
    EXPECT_EQ(Defaults.WarningSeconds, 60);
    EXPECT_EQ(Defaults.EndsAtMs, std::nullopt);

    // "0" is a setting in its own right, which turns the idle limit off, and must not be taken for
    // unset.
    const CallLimits Set = CallLimitsOf("0", "5", std::nullopt, 5000);
    EXPECT_EQ(Set.IdleSeconds, 0);
    EXPECT_EQ(Set.WarningSeconds, 5);
    // Each refused text falls back to its own default, so one bad setting does not disturb the
    // other.
    const CallLimits Junk = CallLimitsOf("soon", "-3", std::nullopt, 5000);
    EXPECT_EQ(Junk.IdleSeconds, 180);
    EXPECT_EQ(Junk.WarningSeconds, 60);

    // The time left counts from the reading of the drop file, in
    // milliseconds of the steady clock; the largest a drop file gives (its
    // minutes at 2^31 - 1) does not overflow.
    struct Case {
        std::int64_t SecondsLeft;
        std::int64_t StartMs;
        // A caller with 0 seconds left gets a deadline equal to the start, not an empty one, which
        // would mean no limit. The negative start shows that only differences count: 60 * 1000 -
        // 2500 is 57500. The LL in the last row keeps the expected product itself out of int,
        // where it would overflow.
        std::int64_t EndsAtMs;
    } Cases[] = {
        {0, 5000, 5000},
        {1, 5000, 6000},
        {60, -2500, 57500},
        {3600, 123456789, 123456789 + 3600000},
        {2147483647LL * 60, 0, 2147483647LL * 60 * 1000},
    };
    for (const Case& C : Cases) {
        EXPECT_EQ(CallLimitsOf(nullptr, nullptr, C.SecondsLeft, C.StartMs).EndsAtMs, C.EndsAtMs)
            << C.SecondsLeft;
    }
}

TEST(CallClockTurn, WarningThenTimeOutAndTheTimeLeftOverAll) {
    const CallLimits Idle10Warn5 = {.IdleSeconds = 10, .WarningSeconds = 5, .EndsAtMs = {}};
    const CallLimits NoIdle = {.IdleSeconds = 0, .WarningSeconds = 5, .EndsAtMs = {}};
    const CallLimits NoWarning = {.IdleSeconds = 10, .WarningSeconds = 0, .EndsAtMs = {}};
    const CallLimits TimeLeft = {.IdleSeconds = 10, .WarningSeconds = 5, .EndsAtMs = 30000};
    // Starts at 1000 rather than 0, so that code comparing NowMs itself with the limit would fail
    // the row at 10999.
    const IdleWatch FromOne = {.SinceMs = 1000, .WarnedAtMs = {}};
    // The warning goes out 200 ms after the limit at 11000, as a late pass would send it. That
    // tells a grace counted from the warning, over at 16200, from one counted from the limit, over
    // at 16000.
    const IdleWatch Warned = {.SinceMs = 1000, .WarnedAtMs = 11200};
    struct Case {
        const char* What;
        // Held by value because the last row builds its limits in place.
        CallLimits Limits;
        IdleWatch Idle;
        std::int64_t NowMs;
        // The OutOfTime rows are chosen so that the idle state alone would give another answer:
        // Warn for FromOne at 30000, and Wait for the grace that began at 29500 and would last
        // until 34500.
        ClockTurn Turn;
    } Cases[] = {
        {"just begun", Idle10Warn5, FromOne, 1000, ClockTurn::Wait},
        {"a moment before the limit", Idle10Warn5, FromOne, 10999, ClockTurn::Wait},
        {"at the limit", Idle10Warn5, FromOne, 11000, ClockTurn::Warn},
        {"warned: the grace counts from the warning", Idle10Warn5, Warned, 16000, ClockTurn::Wait},
        {"warned, a moment before the end", Idle10Warn5, Warned, 16199, ClockTurn::Wait},
        {"warned, the grace over", Idle10Warn5, Warned, 16200, ClockTurn::TimedOut},
        {"no idle limit", NoIdle, FromOne, 1000000000, ClockTurn::Wait},
        {"no grace: the end at the limit", NoWarning, FromOne, 11000, ClockTurn::TimedOut},
        {"no grace, before the limit", NoWarning, FromOne, 10999, ClockTurn::Wait},
        {"time left, idle limit not reached", TimeLeft, {29000, {}}, 29999, ClockTurn::Wait},
        {"the time is up while keys come", TimeLeft, {29000, {}}, 30000, ClockTurn::OutOfTime},
        {"the time is up during the grace", TimeLeft, {19000, 29500}, 30000, ClockTurn::OutOfTime},
        {"the time is up before the warning", TimeLeft, FromOne, 30000, ClockTurn::OutOfTime},
        {"the time is up, no idle limit", {0, 5, 30000}, FromOne, 45000, ClockTurn::OutOfTime},
    };
    for (const Case& C : Cases) {
        EXPECT_EQ(CallClockTurn(C.Limits, C.Idle, C.NowMs), C.Turn) << C.What;
    }
}

// 1 is tested beside 60 because it alone takes the singular "second".
TEST(IdleWarningText, ALineOfItsOwnNamingTheGrace) {
    EXPECT_EQ(IdleWarningText(60),
              "\r\nAre you still there? The call ends in 60 seconds without a key.\r\n");
    EXPECT_EQ(IdleWarningText(1),
              "\r\nAre you still there? The call ends in 1 second without a key.\r\n");
}

} // namespace

namespace {

// The window runs from 300000 - 120000 = 180000 up to but not including 300000, where
// CallClockTurn already answers OutOfTime. The idle limits are 0 since they play no part here.
TEST(TimeLeftWarning, DueOnceInTheLastTwoMinutes) {
    const CallLimits Limit = {.IdleSeconds = 0, .WarningSeconds = 0, .EndsAtMs = 300000};
    const CallLimits None = {.IdleSeconds = 0, .WarningSeconds = 0, .EndsAtMs = std::nullopt};
    struct Case {
        const char* What;
        // A reference is enough: the rows name Limit and None, which outlive the table.
        const CallLimits& Limits;
        TimeLeftWarning Warned;
        std::int64_t Now;
        bool Due;
    } Cases[] = {
        {"three minutes left", Limit, TimeLeftWarning::NotYet, 120000, false},
        {"a moment before two", Limit, TimeLeftWarning::NotYet, 179999, false},
        {"two minutes left", Limit, TimeLeftWarning::NotYet, 180000, true},
        {"a second left", Limit, TimeLeftWarning::NotYet, 299000, true},
        {"already told", Limit, TimeLeftWarning::Given, 200000, false},
        {"time up: the end, no warning", Limit, TimeLeftWarning::NotYet, 300000, false},
        {"no limit", None, TimeLeftWarning::NotYet, 299000, false},
    };
    for (const Case& C : Cases) {
        EXPECT_EQ(TimeLeftWarningDue(C.Limits, C.Warned, C.Now), C.Due) << C.What;
    }
}

TEST(TimeLeftWarning, WholeMinutesLeftWithSecondsOfSlack) {
    EXPECT_EQ(TimeLeftWarningText(120000), "\r\nYour time is nearly up: 2 minutes left.\r\n");
    EXPECT_EQ(TimeLeftWarningText(115000), "\r\nYour time is nearly up: 2 minutes left.\r\n");
    // The slack's edge: 115000 + 5000 makes two full minutes, while 114999 + 5000 is 119999, which
    // divides down to 1.
    EXPECT_EQ(TimeLeftWarningText(114999), "\r\nYour time is nearly up: 1 minute left.\r\n");
    EXPECT_EQ(TimeLeftWarningText(100000), "\r\nYour time is nearly up: 1 minute left.\r\n");
    EXPECT_EQ(TimeLeftWarningText(60001), "\r\nYour time is nearly up: 1 minute left.\r\n");
    EXPECT_EQ(TimeLeftWarningText(60000), "\r\nYour time is nearly up: 1 minute left.\r\n");
    // Below 60000 the bare time left decides, without the slack, so one millisecond changes the
    // wording.
    EXPECT_EQ(TimeLeftWarningText(59999),
              "\r\nYour time is nearly up: less than a minute left.\r\n");
    EXPECT_EQ(TimeLeftWarningText(1), "\r\nYour time is nearly up: less than a minute left.\r\n");
}

} // namespace
