/*
 * Works out what a validation profile makes of a user's record, in memory alone.
 * ApplyValidationProfile takes the two sums first, then sets the fields, with ProfileExpiryDate
 * turning the clock's reading and a number of days into the expiry date.
 */
#include "store/host_profile.h"

#include <limits>
#include <string>

#include "platform/os/run_error.h"

namespace {

// Days from 1970-01-01 to the civil date (proleptic Gregorian).
std::int64_t DaysFromCivil(int Year, int Month, int Day) {
    // The year is counted from March, so a leap day falls at its end. 1970-01-01 gives Y 1969, Era
    // 4, YearOfEra 369, DayOfYear 306 and DayOfEra 135080; 4 * 146097 + 135080 - 719468 is 0.
    const int Y = Year - (Month <= 2 ? 1 : 0);
    const int Era = (Y >= 0 ? Y : Y - 399) / 400;
    const int YearOfEra = Y - Era * 400;
    const int DayOfYear = (153 * (Month + (Month > 2 ? -3 : 9)) + 2) / 5 + Day - 1;
    const int DayOfEra = YearOfEra * 365 + YearOfEra / 4 - YearOfEra / 100 + DayOfYear;
    return static_cast<std::int64_t>(Era) * 146097 + DayOfEra - 719468;
}

// Total + Addend in the field's own width; a sum past it is the overflow
// stop naming the field.
template <typename Int> Int AddTotal(Int Total, Int Addend, const char* Field) {
    Int Sum;
    if (__builtin_add_overflow(Total, Addend, &Sum)) {
        RunError(DosOverflow, std::string("validating a user: ") + Field + " " +
                                  std::to_string(Total) + " + " + std::to_string(Addend));
    }
    return Sum;
}

} // namespace

std::int32_t ProfileExpiryDate(const ClockReading& Now, std::uint16_t Days) {
    if (Days == 0) {
        return 0;
    }
    // The host's packed date counts the local clock's reading as seconds
    // since 1970, with no time zone.
    const std::int64_t Seconds = DaysFromCivil(Now.Year, Now.Month, Now.Day) * 86400 +
                                 Now.Hour * 3600 + Now.Minute * 60 + Now.Second;
    // Added in 64 bits: 65535 days are 5662224000 seconds, more than the field holds, and must
    // reach the clamp below unwrapped.
    const std::int64_t Date = Seconds + static_cast<std::int64_t>(Days) * 86400;
    constexpr std::int64_t Largest = std::numeric_limits<std::int32_t>::max();
    return static_cast<std::int32_t>(Date > Largest ? Largest : Date < 0 ? 0 : Date);
}

void ApplyValidationProfile(HostUserRecord& User, const ValidationProfile& Profile,
                            const ClockReading& Now) {
    // Both sums come before the first assignment, so an overflow in either leaves User as it was.
    const std::int16_t ShortTotal = AddTotal(User.ShortTotal, Profile.ShortAddend, "ShortTotal");
    const std::int32_t LongTotal = AddTotal(User.LongTotal, Profile.LongAddend, "LongTotal");
    User.ShortTotal = ShortTotal;
    User.SecurityLevel = Profile.NewLevel;
    User.SecondLevel = Profile.NewSecondLevel;
    User.LongTotal = LongTotal;
    User.LongValue = ProfileExpiryDate(Now, Profile.LongSetting);
    HostUserSetText8(User, Profile.NewText8);
    for (std::size_t B = 0; B < User.LetterSet.size(); ++B) {
        User.LetterSet[B] = Profile.SoftLetters ? (User.LetterSet[B] | Profile.NewLetterSet[B])
                                                : Profile.NewLetterSet[B];
    }
    for (std::size_t B = 0; B < User.OptionSet.size(); ++B) {
        const std::uint8_t Mask = ProfileOptionMask[B];
        // With mask 0x03, a user's 0x88 and a profile's 0x12 give 0x88 | 0x02 = 0x8A: the
        // profile's 0x10 is dropped.
        const std::uint8_t Kept = Profile.MergeOptions
                                      ? User.OptionSet[B]
                                      : static_cast<std::uint8_t>(User.OptionSet[B] & ~Mask);
        User.OptionSet[B] = static_cast<std::uint8_t>(Kept | (Profile.NewOptionSet[B] & Mask));
    }
}
