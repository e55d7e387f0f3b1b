#pragma once
// The call's clocks: how long the caller may leave a wait without a key (the
// idle limit, and the warning before it ends the call) and the time he has
// left by the drop file. Every decision is a pure function of readings of
// the steady clock (platform/os/clock.h); the call's waits
// (call/call_input.h) ask CallClockTurn on every pass.
#include <cstdint>
#include <optional>
#include <string>

// The settings that change the idle limit (config/door_settings.h), and
// their defaults.
inline constexpr const char* IdleSecondsSetting = "idle_seconds";
inline constexpr const char* IdleWarningSetting = "idle_warning_seconds";
inline constexpr std::int32_t IdleSecondsDefault = 180;
inline constexpr std::int32_t IdleWarningDefault = 60;

struct CallLimits {
    // Seconds without a key before the warning; 0: no idle limit.
    std::int32_t IdleSeconds = IdleSecondsDefault;
    // Seconds from the warning to the end; 0: no warning, the end at once.
    std::int32_t WarningSeconds = IdleWarningDefault;
    // The steady clock's reading at which the caller's time is up; none: no
    // limit.
    std::optional<std::int64_t> EndsAtMs;
};

// A setting's seconds: decimal digits alone, at most 2147483647. Anything
// else - unset (null), empty, a sign, blanks, a fraction, a word, a larger
// number - leaves Default.
std::int32_t SecondsSetting(const char* Text, std::int32_t Default);

// The limits of a call whose drop file was read at StartMs: the idle
// settings' texts (null when unset) and the seconds the drop file left him.
CallLimits CallLimitsOf(const char* IdleText, const char* WarningText,
                        std::optional<std::int64_t> SecondsLeft, std::int64_t StartMs);

// One wait's idle state: since when no byte came from either side, and when
// the warning went out.
struct IdleWatch {
    std::int64_t SinceMs = 0;
    std::optional<std::int64_t> WarnedAtMs;
};

// What a pass of a wait does about the clocks.
enum class ClockTurn {
    Wait,      // nothing: the wait goes on
    Warn,      // show the warning now, once
    TimedOut,  // no key came in time: the call ends
    OutOfTime, // the caller's time is up: the call ends, whatever the wait
};
ClockTurn CallClockTurn(const CallLimits& Limits, const IdleWatch& Idle, std::int64_t NowMs);

// The warning as it goes to both screens: a line of its own.
std::string IdleWarningText(std::int32_t WarningSeconds);

// The caller's time by the drop file: he is told once, on both screens, when
// this much of it is left (or at his first wait, when he came with less),
// as boards warn.
inline constexpr std::int64_t TimeLeftWarningMs = 2 * 60 * 1000;
enum class TimeLeftWarning { NotYet, Given };
// Whether the warning is due at NowMs: a limit, not yet warned, its time
// come and not yet up.
bool TimeLeftWarningDue(const CallLimits& Limits, TimeLeftWarning Warned, std::int64_t NowMs);
// The warning, MsLeft before the end: the minutes left rounded up, or less
// than a minute.
std::string TimeLeftWarningText(std::int64_t MsLeft);
