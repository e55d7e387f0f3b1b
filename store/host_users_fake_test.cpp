// Under DESQview every host user operation, in the transaction that holds
// it, and the maintenance pass leave the critical section that was entered,
// also on the way out for a user who is not there.
#include "store/host_users.h"

#include <gtest/gtest.h>

#include <functional>

#include "nuv/decisions.h"
#include "nuv/maintenance.h"
#include "platform/fake/fakes.h"
#include "platform/pc/desqview.h"
#include "store/answer_files.h"
#include "tests/support/fixture.h"
#include "tests/support/temp_dir.h"

namespace {

// Makes the program believe it runs under DESQview for the length of a test. The fake version must
// be set before DvDetect, whose answer is kept in DvPresent; detection runs again after the reset
// in TearDown, so that the answer does not carry over to later tests.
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
        std::function<void(const Board&)> Run;
    };
    // Each operation in a transaction of its own.
    auto Locked = [](auto Work) { return [Work](const Board& B) { FixtureLocked(B, Work); }; };
    const Case Cases[] = {
        {"validate", Locked([](BoardLock& L) {
             EXPECT_TRUE(ValidateHostUser(L, FixtureApplicant("Jane Doe"), 'A'));
         })},
        {"validate, no such user", Locked([](BoardLock& L) {
             EXPECT_FALSE(ValidateHostUser(L, FixtureApplicant("Nobody"), 'A'));
         })},
        {"delete",
         Locked([](BoardLock& L) { EXPECT_TRUE(RemoveVotedOut(L, "Jane Doe", "Jane_Doe.USR")); })},
        {"delete, no such user",
         Locked([](BoardLock& L) { EXPECT_FALSE(RemoveVotedOut(L, "Nobody", "Jane_Doe.USR")); })},
        {"mark index",
         Locked([](BoardLock& L) { EXPECT_EQ(MarkIndexDeleted(L, 1, "Jane Doe"), 2u); })},
        {"keep answers",
         Locked([](BoardLock& L) { DisposeInfoFile(L, "Jane_Doe.USR", InfoFileDisposal::Keep); })},
        {"maintenance, no NUV file", [](const Board& B) { RunMaintenance(B, FixtureRules()); }},
        {"maintenance", [](const Board& B) { RunMaintenance(B, FixtureRules()); }},
    };
    for (const Case& C : Cases) {
        TempDir Dir;
        FixtureBbs Bbs = FixtureDefault(Dir.Path());
        Bbs.Users.push_back({.Name = "Jane Doe", .SecurityLevel = 20, .StatusSet = 2});
        // Only the case with exactly this name gets applicants, one of whom has no user record;
        // the other maintenance case runs without them.
        if (std::string(C.What) == "maintenance") {
            Bbs.Applicants = {FixtureApplicant("Jane Doe"), FixtureApplicant("Nobody")};
        }
        Bbs.DataFiles["Jane_Doe.USR"] = "answers";
        FixtureWrite(Bbs);
        const Board B = FixtureBoard(Bbs);
        // Set to zero after the board is made, so that only the calls of the operation itself
        // count.
        FakeCriticalCalls = 0;
        C.Run(B);
        // Shows that a critical section was entered at all; without this, the depth of 0 below
        // would also hold for an operation that never began one.
        EXPECT_GT(FakeCriticalCalls, 0) << C.What;
        EXPECT_EQ(FakeCriticalDepth, 0) << C.What;
    }
}

} // namespace
