// Under DESQview every host user operation and the maintenance pass leave
// the critical section they entered, also on the way out for a user who is
// not there.
#include "store/host_users.h"

#include <gtest/gtest.h>

#include <functional>

#include "config/config.h"
#include "nuv/maintenance.h"
#include "platform/fake/fakes.h"
#include "platform/pc/desqview.h"
#include "store/answer_files.h"
#include "tests/support/fixture.h"
#include "tests/support/temp_dir.h"

namespace {

class UnderDesqview : public testing::Test {
  protected:
    void SetUp() override {
        FakeReset();
        FakeMultitaskerVersion = 0x021A;
        DvPresent = DvDetect();
    }
    void TearDown() override {
        FakeReset();
        DvPresent = DvDetect();
    }
};

TEST_F(UnderDesqview, EveryOperationEndsTheCriticalSectionItBegan) {
    struct Case {
        const char* What;
        std::function<void()> Run;
    };
    const Case Cases[] = {
        {"validate", [] { EXPECT_TRUE(ValidateHostUser(FixtureApplicant("Jane Doe"))); }},
        {"validate, no such user",
         [] { EXPECT_FALSE(ValidateHostUser(FixtureApplicant("Nobody"))); }},
        {"delete", [] { EXPECT_TRUE(DeleteHostUser("Jane Doe", "Jane_Doe.USR")); }},
        {"delete, no such user", [] { EXPECT_FALSE(DeleteHostUser("Nobody", "Jane_Doe.USR")); }},
        {"mark index", [] { EXPECT_EQ(MarkIndexDeleted(1, "Jane Doe"), 2u); }},
        {"keep answers", [] { DisposeInfoFile("Jane_Doe.USR", InfoFileDisposal::Keep); }},
        {"maintenance, no NUV file", [] { RunMaintenance(); }},
        {"maintenance", [] { RunMaintenance(); }},
    };
    for (const Case& C : Cases) {
        TempDir Dir;
        FixtureBbs Bbs = FixtureDefault(Dir.Path());
        Bbs.Users.push_back({.Name = "Jane Doe", .SecurityLevel = 20, .StatusSet = 2});
        if (std::string(C.What) == "maintenance") {
            Bbs.Applicants = {FixtureApplicant("Jane Doe"), FixtureApplicant("Nobody")};
        }
        Bbs.DataFiles["Jane_Doe.USR"] = "answers";
        FixtureWrite(Bbs);
        FixtureUseConfig(Bbs);
        FakeCriticalCalls = 0;
        C.Run();
        EXPECT_GT(FakeCriticalCalls, 0) << C.What;
        EXPECT_EQ(FakeCriticalDepth, 0) << C.What;
    }
}

} // namespace
