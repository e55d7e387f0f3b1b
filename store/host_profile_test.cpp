#include "store/host_profile.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>

#include "store/record_bytes.h"

namespace {

// A user with his own terminal settings (ANSI, colour, hot keys: elements
// 15, 16, 11), restriction L (0), "no post/call ratio" (21) and letters B,
// C; every byte the profile does not name holds a pattern.
HostUserRecord Member() {
    std::array<std::uint8_t, HostUserSize> Image;
    for (std::size_t I = 0; I < Image.size(); ++I) {
        Image[I] = static_cast<std::uint8_t>(I * 7 + 3);
    }
    Image[0] = 8;
    for (std::size_t I = 0; I < 8; ++I) {
        Image[1 + I] = static_cast<std::uint8_t>("Jane Doe"[I]);
    }
    Image[352] = 6; // Text8 "NEWBIE"
    for (std::size_t I = 0; I < 6; ++I) {
        Image[353 + I] = static_cast<std::uint8_t>("NEWBIE"[I]);
    }
    Image[370] = 0x01;        // element 0
    Image[371] = 0x08 | 0x80; // elements 11, 15
    Image[372] = 0x01 | 0x20; // elements 16, 21
    Image[375] = 0x0C;        // letters B, C
    Image[376] = Image[377] = Image[378] = 0;
    RecordPutI16(Image.data() + 421, 100);
    RecordPutI32(Image.data() + 1551, -5);
    RecordPutI32(Image.data() + 1559, 7);
    return HostUserDecode(Image.data());
}

// Restrictions C and V (1, 2), element 9 (M), Avatar (12, which no profile
// may set), "no UL/DL ratio" (20) and "protected" (23); letter Z.
ValidationProfile Profile(bool Merge, bool Soft, std::uint16_t Days) {
    ValidationProfile P;
    P.NewLevel = 50;
    P.NewSecondLevel = 40;
    P.NewLetterSet = {0x00, 0x00, 0x00, 0x04};
    P.NewOptionSet = {0x06, 0x02 | 0x10, 0x10 | 0x80};
    P.ShortAddend = -30;
    P.LongAddend = 1000;
    P.LongSetting = Days;
    P.SoftLetters = Soft;
    P.MergeOptions = Merge;
    P.NewText8 = "VALID";
    return P;
}

// 31 December 2026, 23:30:15 on the local clock.
constexpr ClockReading Now = {2026, 12, 31, 23, 30, 15};
constexpr std::int32_t NowPacked = 1798759815;

TEST(ApplyValidationProfile, ChangesOnlyTheProfilesFieldsAsTheHostDoes) {
    struct Case {
        bool Merge, Soft;
        std::uint16_t Days;
        HostOptionSet Options;
        std::uint8_t LettersLast, LettersFirst;
        std::int32_t Expiry;
    };
    const Case Cases[] = {
        // Merged: L and "no post/call ratio" stay, C V M UL/DL protected
        // added; replaced: they go. ANSI, colour and hot keys stay either
        // way, and the profile's Avatar bit is not taken.
        {true, false, 0, {0x07, 0x8A, 0xB1}, 0x04, 0x00, 0},
        {false, false, 0, {0x06, 0x8A, 0x91}, 0x04, 0x00, 0},
        {true, true, 30, {0x07, 0x8A, 0xB1}, 0x04, 0x0C, NowPacked + 30 * 86400},
        {false, true, 30, {0x06, 0x8A, 0x91}, 0x04, 0x0C, NowPacked + 30 * 86400},
        {false, false, 30, {0x06, 0x8A, 0x91}, 0x04, 0x00, NowPacked + 30 * 86400},
        {true, true, 65535, {0x07, 0x8A, 0xB1}, 0x04, 0x0C, 2147483647},
    };
    for (const Case& C : Cases) {
        SCOPED_TRACE(testing::Message() << C.Merge << C.Soft << " " << C.Days);
        HostUserRecord User = Member();
        std::array<std::uint8_t, HostUserSize> Expected = User.Image;
        Expected[352] = 5;
        for (std::size_t I = 0; I < 5; ++I) {
            Expected[353 + I] = static_cast<std::uint8_t>("VALID"[I]);
        }
        for (std::size_t I = 0; I < 3; ++I) {
            Expected[370 + I] = C.Options[I];
        }
        Expected[375] = C.LettersFirst;
        Expected[378] = C.LettersLast;
        RecordPutI16(Expected.data() + 421, 70);
        Expected[451] = 50;
        Expected[452] = 40;
        RecordPutI32(Expected.data() + 1551, 995);
        RecordPutI32(Expected.data() + 1559, C.Expiry);

        ApplyValidationProfile(User, Profile(C.Merge, C.Soft, C.Days), Now);
        HostUserEncode(User);
        for (std::size_t I = 0; I < HostUserSize; ++I) {
            ASSERT_EQ(User.Image[I], Expected[I]) << "byte " << I;
        }
    }
}

TEST(ProfileExpiryDate, CountsTheLocalClockAsTheHostDoes) {
    EXPECT_EQ(ProfileExpiryDate({1970, 1, 1, 0, 0, 0}, 1), 86400);
    EXPECT_EQ(ProfileExpiryDate({2000, 2, 29, 12, 0, 1}, 1), 951825601 + 86400);
    EXPECT_EQ(ProfileExpiryDate(Now, 0), 0);
    EXPECT_EQ(ProfileExpiryDate(Now, 30), NowPacked + 30 * 86400);
    // 2038-01-19 03:14:07 is the last date the field holds.
    EXPECT_EQ(ProfileExpiryDate({2038, 1, 18, 3, 14, 7}, 1), 2147483647);
    EXPECT_EQ(ProfileExpiryDate({2038, 1, 18, 3, 14, 8}, 1), 2147483647);
}

} // namespace
