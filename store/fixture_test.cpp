// The test BBS is built through the same record layouts the door reads; these
// checks read it back the way the door does.
#include "tests/support/fixture.h"

#include <gtest/gtest.h>

#include <cstdint>

#include "platform/os/text_file.h"
#include "tests/support/temp_dir.h"

namespace {

TEST(Fixture, DefaultBbsReadsBackThroughTheDoorsLayouts) {
    TempDir Dir;
    FixtureBbs Bbs = FixtureDefault(Dir.Path());
    // Status 2 is HostStatusDeleted, so the fixture is expected to mark both of Jane's index
    // entries deleted without being told so separately.
    Bbs.Users.push_back({.Name = "Jane Doe", .SecurityLevel = 10, .StatusSet = 2});
    // A user without index entries: the three user records give four entries, two each for the
    // first two users, and Ghost adds none.
    Bbs.Users.push_back({.Name = "Ghost", .NoIndex = true});
    Bbs.Applicants = {FixtureApplicant("Jane Doe"), NuvPlaceholder()};
    Bbs.DataFiles["BLAKLIST.TXT"] = "Bad Guy\r\n";
    FixtureWrite(Bbs);

    TextFile Cfg = TextOpen(Dir / "QUORIX.CFG", TextLineEnds::Any);
    EXPECT_EQ(TextReadLine(Cfg), Dir / "DATA/");
    for (int Line = 2; Line <= 6; ++Line) {
        TextSkipLine(Cfg);
    }
    EXPECT_EQ(TextReadNumberLine(Cfg, -32768, 32767), 3);

    TextFile Chain = TextOpen(Bbs.DropDir + "chain.txt", TextLineEnds::Any);
    TextSkipLine(Chain);
    EXPECT_EQ(TextReadLine(Chain), "Sysop");
    for (int Line = 3; Line <= 19; ++Line) {
        TextSkipLine(Chain);
    }
    EXPECT_EQ(TextReadNumberLine(Chain, INT32_MIN, INT32_MAX), 0); // local caller
    EXPECT_EQ(TextReadNumberLine(Chain, 0, 255), 0);
    EXPECT_TRUE(TextEof(Chain));

    HostStringRecord Strings = HostReadStringFile(Bbs.HostDataDir + "STRING.DAT");
    EXPECT_EQ(HostStringPausePrompt(Strings), Bbs.PausePrompt);
    EXPECT_EQ(HostStringContinuePrompt(Strings), Bbs.ContinuePrompt);
    EXPECT_EQ(HostProfileOf(HostReadSystemFile(Bbs.SystemDir + "RENEGADE.DAT"), 'A').NewLevel, 20);

    auto Users = FixtureReadUsers(Bbs);
    // An assertion, not an expectation: a short list has to end the test before Users[1] is
    // indexed.
    ASSERT_EQ(Users.size(), 3u);
    EXPECT_EQ(Users[1].Name, "Jane Doe");
    EXPECT_EQ(Users[1].StatusSet, HostStatusDeleted);
    // Each indexed user's handle and real name (Jane's is her handle), in
    // upper case, linked as the host links them; Jane's marked deleted.
    auto Index = FixtureReadIndex(Bbs);
    struct Entry {
        const char* Name;
        std::int16_t Number, Left, Right;
        bool RealName, Deleted;
    };
    // SAM KELLER sorts before SYSOP and becomes the left child of entry 0; JANE DOE sorts before
    // both and goes left of entry 1. The second JANE DOE equals the first, and equal names go
    // right, so entry 2 has Right 3.
    const Entry Expected[] = {
        {"SYSOP", 0, 1, -1, false, false},
        {"SAM KELLER", 0, 2, -1, true, false},
        {"JANE DOE", 1, -1, 3, false, true},
        {"JANE DOE", 1, -1, -1, true, true},
    };
    ASSERT_EQ(Index.size(), std::size(Expected));
    for (std::size_t I = 0; I < Index.size(); ++I) {
        const Entry& E = Expected[I];
        EXPECT_EQ(Index[I].Name, E.Name) << I;
        EXPECT_EQ(Index[I].Number, E.Number) << I;
        EXPECT_EQ(Index[I].Left, E.Left) << I;
        EXPECT_EQ(Index[I].Right, E.Right) << I;
        EXPECT_EQ(Index[I].RealName, E.RealName) << I;
        EXPECT_EQ(Index[I].Deleted, E.Deleted) << I;
    }
    // The loop compares decoded fields only; this compares the whole file, so bytes outside the
    // named fields count as well.
    EXPECT_EQ(ReadFileBytes(Bbs.HostDataDir + "USERS.IDX"), FixtureIndexBytes(Bbs));

    auto Applicants = FixtureReadApplicants(Bbs);
    ASSERT_EQ(Applicants.size(), 2u);
    EXPECT_EQ(Applicants[0].InfoFileName, "Jane_Doe.USR");
    EXPECT_FALSE(Applicants[0].Closed);
    EXPECT_TRUE(Applicants[1].Closed);
    EXPECT_EQ(ReadFileBytes(Bbs.DataDir + "BLAKLIST.TXT"), "Bad Guy\r\n");
    EXPECT_TRUE(PathExists(Bbs.ScreenDir + "NUVVOTE.ANS"));
    EXPECT_TRUE(PathExists(Bbs.KeepDir));
}

TEST(Fixture, NuvFileOnlyWhenAsked) {
    TempDir Dir;
    FixtureBbs Bbs = FixtureDefault(Dir.Path());
    FixtureWrite(Bbs);
    EXPECT_FALSE(PathExists(Bbs.DataDir + "quorix.DAT"));
    // The second write goes into the directory the first one filled, so FixtureWrite must cope
    // with files already there.
    Bbs.EmptyNuvFile = true;
    FixtureWrite(Bbs);
    EXPECT_EQ(ReadFileBytes(Bbs.DataDir + "quorix.DAT"), "");
}

} // namespace
