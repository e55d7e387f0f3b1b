#include "store/synchronet_journal.h"

#include <gtest/gtest.h>

#include "store/board.h"
#include "store/journal_recovery.h"
#include "store/node_lock.h"
#include "store/synchronet_ini.h"
#include "store/synchronet_records.h"
#include "tests/support/fixture.h"
#include "tests/support/synchronet_board.h"
#include "tests/support/temp_dir.h"

namespace {

// A board on a copy of the reference board From.
class SbbsJournal : public testing::Test {
  protected:
    void Use(const std::string& From) {
        Bbs.SynchronetFrom = SbbsReference(From);
        FixtureWrite(Bbs);
        HostSetting Host;
        HostEnvironment Env;
        Env.LockSeconds = "1";
        ASSERT_EQ(HostSettingFrom(("synchronet:" + FixtureSynchronetCtrl(Bbs)).c_str(), Env, Host),
                  "");
        B = BoardOf(FixtureBoard(Bbs), Host);
    }
    std::string Tree() const { return Bbs.SynchronetDir; }
    std::string UserTab() const { return B.Host.UserDir + "user.tab"; }

    // The change planned on user Number's record as it is now, at the
    // reference boards' time.
    JournalEntry Planned(std::uint32_t Number, SbbsChange::Kind What) {
        SbbsChange Change{What, {}, SbbsReferenceNow};
        if (What == SbbsChange::Validate) {
            Change.Set =
                SbbsReadMainIni(ReadFileBytes(B.Host.Directory + "main.ini")).ValSets[1].value();
        }
        SbbsRecord Record;
        EXPECT_TRUE(SbbsDecode(
            ReadFileBytes(UserTab()).substr((Number - 1) * SbbsRecordSize, SbbsRecordSize),
            Record));
        JournalEntry E;
        E.Kind = JournalKind::SbbsUser;
        E.Path = UserTab();
        E.Target = B.Host.Directory + "node.dab";
        const JournalIdentity Id = JournalIdentityAt(E.Path);
        E.Device = Id.Device;
        E.Inode = Id.Inode;
        E.Offset = Number;
        E.Old = SbbsFieldsText(What, Record);
        E.New = SbbsChangeText(Change);
        return E;
    }

    void Recover(const std::vector<JournalEntry>& Entries) {
        WriteFileBytes(JournalPath(B.Journal), JournalBytes(Entries));
        NodeLock Lock(B.LockFile, B.LockWaitMs);
        // Recovery says it finished an interrupted call; what else it says
        // is kept.
        JournalRecover(B.Journal, [&](std::string_view M) {
            if (!M.starts_with("finished the changes of an interrupted call")) {
                Reports.emplace_back(M);
            }
        });
        EXPECT_FALSE(PathExists(JournalPath(B.Journal)));
    }

    TempDir Dir;
    FixtureBbs Bbs = FixtureDefault(Dir.Path());
    Board B;
    std::vector<std::string> Reports;
};

// While the door holds a change's locks, Synchronet's readers of that user
// (a read lock on his 1000 bytes) and of name.dat are refused; other users
// are not; all is free again after.
TEST_F(SbbsJournal, TheLocksHeldExcludeSynchronetsReadersOfThatUserOnly) {
    Use("online-alice-before");
    const std::string Names = B.Host.UserDir + "name.dat";
    const std::string Nodes = B.Host.Directory + "node.dab";
    {
        JournalHolds Holds;
        JournalTakeHolds({Planned(2, SbbsChange::Validate), Planned(3, SbbsChange::Remove)},
                         B.Journal, Holds);
        EXPECT_FALSE(SbbsLockFree(UserTab(), 1000, 1000, false));
        EXPECT_FALSE(SbbsLockFree(UserTab(), 2000, 1000, false));
        EXPECT_TRUE(SbbsLockFree(UserTab(), 0, 1000, true));
        EXPECT_TRUE(SbbsLockFree(UserTab(), 3000, 1000, true));
        EXPECT_FALSE(SbbsLockFree(Names, 0, 0, false));
        // Alice is online on node 2: its record is held too, node 1's not.
        EXPECT_FALSE(SbbsLockFree(Nodes, 15, 15, false));
        EXPECT_TRUE(SbbsLockFree(Nodes, 0, 15, true));
    }
    EXPECT_TRUE(SbbsLockFree(UserTab(), 0, 0, true));
    EXPECT_TRUE(SbbsLockFree(Names, 0, 0, true));
    EXPECT_TRUE(SbbsLockFree(Nodes, 0, 0, true));
}

// A journal left with Synchronet changes not yet made: recovery makes
// them as Synchronet would have, once; a record changed since is left.
TEST_F(SbbsJournal, RecoveryFinishesAChangeOnceAndLeavesOneChangedSince) {
    Use("online-alice-before");
    const std::vector<JournalEntry> Entries = {Planned(2, SbbsChange::Validate)};
    Recover(Entries);
    EXPECT_EQ(SbbsBoardDifference(Tree(), SbbsReference("online-alice"), 0, 0), "");
    EXPECT_EQ(Reports, std::vector<std::string>{});
    // Made already: nothing more.
    Recover(Entries);
    EXPECT_EQ(SbbsBoardDifference(Tree(), SbbsReference("online-alice"), 0, 0), "");
    EXPECT_EQ(Reports, std::vector<std::string>{});

    Use("board");
    const JournalEntry Ben = Planned(3, SbbsChange::Remove);
    Recover({Ben});
    EXPECT_EQ(SbbsBoardDifference(Tree(), SbbsReference("delete-ben"), 0, 0), "");
    EXPECT_EQ(SbbsUserBaseFaults(Tree()), std::vector<std::string>{});

    // The sysop raised Cora's level after the change was planned.
    Use("board");
    const JournalEntry Cora = Planned(4, SbbsChange::Validate);
    std::string Users = ReadFileBytes(UserTab());
    SbbsRecord R;
    ASSERT_TRUE(SbbsDecode(Users.substr(3000, 1000), R));
    R.Fields[SbbsLevel] = "7";
    Users.replace(3000, 1000, SbbsEncode(R).value());
    WriteFileBytes(UserTab(), Users);
    Recover({Cora});
    EXPECT_TRUE(ReadFileBytes(UserTab()) == Users);
    ASSERT_EQ(Reports.size(), 1u);
    EXPECT_NE(Reports[0].find("was changed since, left alone"), std::string::npos) << Reports[0];
}

TEST_F(SbbsJournal, AnEntryTheDoorNeverWritesIsNotOne) {
    Use("board");
    JournalEntry E = Planned(2, SbbsChange::Validate);
    EXPECT_TRUE(SbbsJournalPlausible(E));
    EXPECT_EQ(SbbsJournalUnusable(E), "");
    std::vector<JournalEntry> Back;
    ASSERT_TRUE(JournalParse(JournalBytes({E}), Back));
    EXPECT_EQ(Back.at(0).New, E.New);
    for (auto Spoil : std::vector<void (*)(JournalEntry&)>{
             [](JournalEntry& X) { X.Offset = 0; },
             [](JournalEntry& X) { X.New = "V 1 2"; },
             [](JournalEntry& X) { X.Old = "5"; },
             [](JournalEntry& X) { X.Target = "node.dab"; },
         }) {
        JournalEntry Bad = E;
        Spoil(Bad);
        EXPECT_FALSE(JournalParse(JournalBytes({Bad}), Back));
    }
    JournalEntry Other = E;
    Other.Inode += 1;
    EXPECT_NE(SbbsJournalUnusable(Other), "");
}

} // namespace
