/*
 * Runs detection, the banner and the critical-region calls against a fake multitasker. Each test
 * sets the fake's version word before DvDetect, because the module goes by what the last detection
 * found.
 */
#include "platform/pc/desqview.h"

#include <gtest/gtest.h>

#include "platform/fake/fakes.h"

namespace {

// Leaves the module as a run without DESQview finds it.
class Dv : public ::testing::Test {
  protected:
    void SetUp() override { FakeReset(); }
    // The detection result outlives a test, so resetting the fakes is not enough: DvDetect must
    // run again after the reset.
    void TearDown() override {
        FakeReset();
        DvPresent = DvDetect();
    }
};

TEST_F(Dv, DetectFollowsTheInstallationCheck) {
    FakeMultitaskerVersion = 0x021A;
    EXPECT_TRUE(DvDetect());
    EXPECT_EQ(DvVersion(), 0x021A);
    FakeMultitaskerVersion = 0;
    EXPECT_FALSE(DvDetect());
    EXPECT_EQ(DvVersion(), 0);
}

TEST_F(Dv, BannerVersionText) {
    struct Case {
        std::uint16_t Word;
        const char* Text;
    };
    const Case Cases[] = {
        {0x021A, "2.26"},
        {0x0205, "2.05"},
        {0x0A00, "10.00"},
        // A minor of 100 or more carries into the whole part.
        {0x02FF, "4.55"},
        {0x0164, "2.00"},
        {0x0001, "0.01"},
        {0xFFFF, "257.55"},
    };
    for (const Case& C : Cases) {
        // The console text is compared whole, so each case starts from a fresh one.
        FakeReset();
        FakeMultitaskerVersion = C.Word;
        DvDetect();
        DvShowBanner();
        EXPECT_EQ(FakeConsoleText, std::string("\r\nRunning Under DESQView ver ") + C.Text + "\r\n")
            << C.Word;
    }
}

TEST_F(Dv, CriticalBracketOnlyUnderDesqview) {
    DvDetect();
    BeginCritical();
    EndCritical();
    EXPECT_EQ(FakeCriticalCalls, 0);
    EXPECT_EQ(FakeCriticalDepth, 0);

    // Changing the word has no effect on the bracket until DvDetect reads it.
    FakeMultitaskerVersion = 0x021A;
    DvDetect();
    BeginCritical();
    EXPECT_EQ(FakeCriticalDepth, 1);
    EndCritical();
    EXPECT_EQ(FakeCriticalCalls, 1);
    EXPECT_EQ(FakeCriticalDepth, 0);
}

} // namespace
