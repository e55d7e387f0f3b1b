#include "tools/bbs_users.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "store/host_records.h"
#include "tests/support/fixture.h"
#include "tests/support/temp_dir.h"

namespace {

// The test board signs new users up as the host does, so its USERS.DAT and
// USERS.IDX are the fixture's for the same users: a name that goes left,
// one that goes right, one equal to another user's real name, and a
// returning user who is only found.
TEST(BbsUsers, SignUpWritesTheFilesTheFixtureWritesForTheSameUsers) {
    TempDir Dir;
    FixtureBbs Bbs = FixtureDefault(Dir.Path());
    Bbs.Users.push_back({.Name = "Mike Moss", .RealName = "Michael Moss"});
    FixtureWrite(Bbs);
    const Board B = FixtureBoard(Bbs);
    // The same users on a board of their own.
    TempDir Other;
    FixtureBbs Expected = FixtureDefault(Other.Path());
    Expected.Users = Bbs.Users;
    for (const char* Typed : {"Dana Reed", "zed", "Sam Keller", "mike moss"}) {
        BbsUser User = BbsLookUp(B, 10, Typed, BbsSignUp::Yes);
        EXPECT_EQ(User.State, BbsUserFile::Present) << Typed;
        if (User.SignedUp) {
            EXPECT_EQ(User.Number, Expected.Users.size()) << Typed;
            Expected.Users.push_back({.Name = Typed});
        }
    }
    ASSERT_EQ(Expected.Users.size(), 5u); // Mike Moss was there

    FixtureWrite(Expected);
    EXPECT_EQ(ReadFileBytes(Bbs.HostDataDir + "USERS.DAT"),
              ReadFileBytes(Expected.HostDataDir + "USERS.DAT"));
    EXPECT_EQ(ReadFileBytes(Bbs.HostDataDir + "USERS.IDX"), FixtureIndexBytes(Expected));
}

TEST(BbsUsers, ADamagedIndexTreeSignsNobodyUp) {
    TempDir Dir;
    FixtureBbs Bbs = FixtureDefault(Dir.Path());
    FixtureWrite(Bbs);
    const Board B = FixtureBoard(Bbs);
    // The root's left link points past the last entry; "Aaron" goes left.
    const std::string IndexPath = Bbs.HostDataDir + "USERS.IDX";
    std::string Index = ReadFileBytes(IndexPath);
    Index[39] = 99;
    WriteFileBytes(IndexPath, Index);
    const std::string Users = ReadFileBytes(Bbs.HostDataDir + "USERS.DAT");
    EXPECT_EXIT(BbsLookUp(B, 10, "Aaron", BbsSignUp::Yes), testing::ExitedWithCode(100), "");
    EXPECT_EQ(ReadFileBytes(IndexPath), Index);
    EXPECT_EQ(ReadFileBytes(Bbs.HostDataDir + "USERS.DAT"), Users);
}

} // namespace
