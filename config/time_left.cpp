/*
 * Reads the leading whole number of a drop file line in one pass from left to right, with no
 * result for text it cannot take. TimeLeftNumber adds the rule that 0 means no limit.
 */
#include "config/time_left.h"

#include <cstddef>

namespace {

bool IsBlank(char Ch) {
    return Ch == ' ' || Ch == '\t';
}

bool IsDigit(char Ch) {
    return Ch >= '0' && Ch <= '9';
}

} // namespace

std::optional<std::int32_t> LenientNumber(std::string_view Line) {
    std::size_t Pos = 0;
    while (Pos < Line.size() && IsBlank(Line[Pos])) {
        ++Pos;
    }
    const std::size_t First = Pos;
    std::int64_t Value = 0;
    while (Pos < Line.size() && IsDigit(Line[Pos])) {
        Value = Value * 10 + (Line[Pos] - '0');
        // Checked after every digit, so Value is at most 2147483647 before the next multiplication
        // and cannot overflow 64 bits.
        if (Value > INT32_MAX) {
            return std::nullopt;
        }
        ++Pos;
    }
    if (Pos == First) {
        return std::nullopt;
    }
    if (Pos < Line.size() && Line[Pos] == '.') {
        ++Pos;
        while (Pos < Line.size() && IsDigit(Line[Pos])) {
            ++Pos;
        }
    }
    // "1.5.2" fails here: the fraction ends at the second point, which is no blank.
    if (Pos < Line.size() && !IsBlank(Line[Pos])) {
        return std::nullopt;
    }
    return static_cast<std::int32_t>(Value);
}

std::optional<std::int32_t> TimeLeftNumber(std::string_view Line) {
    // Boards and hand-written drop files that keep no time leave 0 here.
    const std::optional<std::int32_t> Value = LenientNumber(Line);
    if (Value && *Value == 0) {
        return std::nullopt;
    }
    return Value;
}
