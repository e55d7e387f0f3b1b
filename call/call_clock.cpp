/*
 * Turns the setting texts and the drop file's seconds into limits, and answers from readings
 * handed in what a wait must do next. Nothing here reads a clock or keeps state: the readings
 * given to CallLimitsOf, CallClockTurn and TimeLeftWarningDue must come from one millisecond
 * clock, and the caller of these functions notes when a warning went out. Seconds are multiplied
 * in 64 bits, since 2147483647 of them in milliseconds would overflow 32.
 */
#include "call/call_clock.h"

namespace {

constexpr std::int64_t MsPerSecond = 1000;

} // namespace

std::int32_t SecondsSetting(const char* Text, std::int32_t Default) {
    if (Text == nullptr || *Text == 0) {
        return Default;
    }
    std::int64_t Value = 0;
    for (const char* At = Text; *At != 0; ++At) {
        if (*At < '0' || *At > '9') {
            return Default;
        }
        Value = Value * 10 + (*At - '0');
        // Checked after every digit, so Value is at most 2147483647 before the next one and never
        // passes 21474836479, however long the text is.
        if (Value > INT32_MAX) {
            return Default;
        }
    }
    return static_cast<std::int32_t>(Value);
}

CallLimits CallLimitsOf(const char* IdleText, const char* WarningText,
                        std::optional<std::int64_t> SecondsLeft, std::int64_t StartMs) {
    CallLimits Limits;
    Limits.IdleSeconds = SecondsSetting(IdleText, IdleSecondsDefault);
    Limits.WarningSeconds = SecondsSetting(WarningText, IdleWarningDefault);
    if (SecondsLeft) {
        // The drop file's minutes are at most 2^31 - 1, times 60: far inside
        // the range of milliseconds.
        Limits.EndsAtMs = StartMs + *SecondsLeft * MsPerSecond;
    }
    return Limits;
}

ClockTurn CallClockTurn(const CallLimits& Limits, const IdleWatch& Idle, std::int64_t NowMs) {
    // Must stay ahead of the idle tests: with IdleSeconds 0 the next one returns Wait and would
    // hide the deadline.
    if (Limits.EndsAtMs && NowMs >= *Limits.EndsAtMs) {
        return ClockTurn::OutOfTime;
    }
    if (Limits.IdleSeconds == 0) {
        return ClockTurn::Wait;
    }
    // After the warning SinceMs no longer counts: warned at 11200 with 5 seconds of grace, the
    // wait ends at 16200.
    if (Idle.WarnedAtMs) {
        return NowMs - *Idle.WarnedAtMs >= Limits.WarningSeconds * MsPerSecond ? ClockTurn::TimedOut
                                                                               : ClockTurn::Wait;
    }
    if (NowMs - Idle.SinceMs < Limits.IdleSeconds * MsPerSecond) {
        return ClockTurn::Wait;
    }
    return Limits.WarningSeconds == 0 ? ClockTurn::TimedOut : ClockTurn::Warn;
}

std::string IdleWarningText(std::int32_t WarningSeconds) {
    const std::string Unit = WarningSeconds == 1 ? " second" : " seconds";
    return "\r\nAre you still there? The call ends in " + std::to_string(WarningSeconds) + Unit +
           " without a key.\r\n";
}

bool TimeLeftWarningDue(const CallLimits& Limits, TimeLeftWarning Warned, std::int64_t NowMs) {
    return Limits.EndsAtMs && Warned == TimeLeftWarning::NotYet &&
           NowMs >= *Limits.EndsAtMs - TimeLeftWarningMs && NowMs < *Limits.EndsAtMs;
}

std::string TimeLeftWarningText(std::int64_t MsLeft) {
    constexpr std::int64_t MsPerMinute = 60 * MsPerSecond;
    // Whole minutes left, with a few seconds' slack for the wait that comes
    // just after the warning is due: 100 seconds are "1 minute", 118 "2".
    constexpr std::int64_t SlackMs = 5 * MsPerSecond;
    const std::int64_t Minutes = (MsLeft + SlackMs) / MsPerMinute;
    // The slack is left out of this test: 59999 ms reads "less than a minute" although Minutes is
    // 1 there.
    const std::string Left = MsLeft < MsPerMinute ? "less than a minute"
                             : Minutes == 1       ? "1 minute"
                                                  : std::to_string(Minutes) + " minutes";
    return "\r\nYour time is nearly up: " + Left + " left.\r\n";
}
