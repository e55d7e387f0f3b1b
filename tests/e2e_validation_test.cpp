// A deciding YES through the real binary, checked on the validated user's
// USERS.DAT record byte for byte: a table over validation profiles (the
// options merged or not, the letters added or put in place, an expiry of 0
// and of 30 days) on a user whose own settings are set.
#include <gtest/gtest.h>

#include <string>

#include "platform/os/clock.h"
#include "store/host_profile.h"
#include "store/record_bytes.h"
#include "tests/support/door_session.h"
#include "tests/support/fixture.h"
#include "tests/support/pty_run.h"
#include "tests/support/temp_dir.h"

namespace {

constexpr int WaitMs = 10000;
// ANSI "save cursor". The vote screen writes it right after a question, so waiting for the
// question plus this sequence finds the moment the answer is due.
const std::string Save = "\x1b[s";
const std::string Pause = "\r\n\r\n[P]";

// Nora has restriction L, ANSI, colour and hot keys, "no post/call ratio",
// letters B and C and an old expiry date.
FixtureUser Nora() {
    // The non-zero start values make the outcomes distinguishable: a merge differs from a
    // replacement, and an addend from a plain assignment.
    return {.Name = "Nora Quill",
            .SecurityLevel = 10,
            .SecondLevel = 10,
            .Text8 = "NEWBIE",
            .OptionSet = {0x01, 0x88, 0x21},
            .LetterSet = {0x0C, 0x00, 0x00, 0x00},
            .ShortTotal = 100,
            .LongTotal = -5,
            .LongValue = 7};
}

TEST(E2eValidation, TheProfileAppliedAsTheHostAppliesIt) {
    // Merge, Soft and Days are fed into the profile; Options and LettersFirst are the bytes Nora's
    // record must hold afterwards.
    struct Case {
        bool Merge, Soft;
        std::uint16_t Days;
        HostOptionSet Options;
        std::uint8_t LettersFirst;
    };
    // Nora starts with options 01 88 21 and the profile brings 06 12 90. Merged, the first byte is
    // 01|06 = 07 and the third 21|90 = B1. Unmerged they are 06 and 91, as bit 01 of the third
    // byte survives. The second is 8A either way: her 88 stays, 02 is added, and the profile's 10
    // is not taken.
    const Case Cases[] = {
        {true, false, 0, {0x07, 0x8A, 0xB1}, 0x00},
        {false, false, 30, {0x06, 0x8A, 0x91}, 0x00},
        {true, true, 30, {0x07, 0x8A, 0xB1}, 0x0C},
        {false, true, 0, {0x06, 0x8A, 0x91}, 0x0C},
    };
    for (const Case& K : Cases) {
        SCOPED_TRACE(testing::Message() << K.Merge << K.Soft << " " << K.Days);
        DoorSession C;
        FixtureBbs& B = C.Bbs;
        B.ChainLines = FixtureChainLines("Wren Hall", 2, 0, 0);
        FixtureMarkerPrompts(B);
        B.ContinuePrompt = "More? ";
        B.Screens["NUVMENU.ANS"] = "Next $\r\n";
        B.Screens["NUVVOTE.ANS"] = "Vote &\r\nSay *\r\n";
        B.DataFiles = {{"NUVINTRO.ANS", "Intro\r\n"},
                       {"NUVFINAL.ANS", "Bye\r\n"},
                       {"NORA_QUI.USR", "Answers of Nora\r\n"}};
        B.ConfigLines[6] = "1"; // one YES decides
        B.Users.push_back({.Name = "Wren Hall", .SecurityLevel = 50, .SecondLevel = 50});
        B.Users.push_back(Nora());
        B.Applicants = {FixtureApplicant("Nora Quill")};
        ValidationProfile P;
        P.NewLevel = 50;
        P.NewSecondLevel = 40;
        P.NewLetterSet = {0x00, 0x00, 0x00, 0x04};
        P.NewOptionSet = {0x06, 0x12, 0x90};
        P.ShortAddend = -30;
        P.LongAddend = 1000;
        P.LongSetting = K.Days;
        P.SoftLetters = K.Soft;
        P.MergeOptions = K.Merge;
        P.NewText8 = "VALID";
        B.Profiles = {{'A', P}};
        FixtureWrite(B);
        const std::string Before = ReadFileBytes(B.HostDataDir + "USERS.DAT");

        // The door reads the clock itself, so the expiry is bracketed by dates computed before the
        // start and after the exit; a run across midnight still passes.
        const std::int32_t Earliest = ProfileExpiryDate(ClockOpsLinux.Now(), K.Days);
        ASSERT_TRUE(DoorSessionStart(C, QUORIX_BINARY, "/V"));
        DoorSessionAt(C, Pause, "x");
        DoorSessionAt(C, "More? ", "y");
        DoorSessionAt(C, Pause, "x");
        DoorSessionAt(C, "Vote " + Save, "y");
        DoorSessionAt(C, "Say " + Save, "n");
        // The vote's pause, the results' and the last.
        DoorSessionAt(C, Pause, "x");
        // P2 is the results screen with nothing to list: the deciding vote has settled the only
        // case.
        DoorSessionAt(C, "P2" + Pause, "x");
        DoorSessionAt(C, "Bye\r\n", "");
        DoorSessionAt(C, Pause, "x");
        PtyResult R = PtyFinish(C.S, WaitMs);
        EXPECT_EQ(R.ExitCode, 1) << R.Output;
        const std::int32_t Latest = ProfileExpiryDate(ClockOpsLinux.Now(), K.Days);

        std::string After = ReadFileBytes(B.HostDataDir + "USERS.DAT");
        // Equal sizes keep every index below inside both strings.
        ASSERT_EQ(After.size(), Before.size());
        const std::size_t At = 2 * HostUserSize;
        const auto* Bytes = reinterpret_cast<const std::uint8_t*>(After.data()) + At;
        const std::int32_t Expiry = RecordGetI32(Bytes + 1559);
        EXPECT_GE(Expiry, Earliest);
        EXPECT_LE(Expiry, Latest);
        // Both bounds come from ProfileExpiryDate, so only this literal check proves that 0 days
        // stores 0.
        if (K.Days == 0) {
            EXPECT_EQ(Expiry, 0);
        }
        // Starting from the old file means that any byte not patched below, other users' records
        // included, must be unchanged.
        std::string Expected = Before;
        auto* E = reinterpret_cast<std::uint8_t*>(Expected.data()) + At;
        // The text is stored as a length byte followed by its characters.
        E[352] = 5;
        for (std::size_t I = 0; I < 5; ++I) {
            E[353 + I] = static_cast<std::uint8_t>("VALID"[I]);
        }
        for (std::size_t I = 0; I < 3; ++I) {
            E[370 + I] = K.Options[I];
        }
        E[375] = K.LettersFirst;
        E[378] = 0x04;
        // 100 - 30 = 70 here, and -5 + 1000 = 995 for the long total below.
        RecordPutI16(E + 421, 70);
        E[451] = 50;
        E[452] = 40;
        RecordPutI32(E + 1551, 995);
        // Copied from the result, since its exact value was range-checked above.
        RecordPutI32(E + 1559, Expiry);
        for (std::size_t I = 0; I < After.size(); ++I) {
            ASSERT_EQ(After[I], Expected[I]) << "byte " << I;
        }
    }
}

} // namespace
