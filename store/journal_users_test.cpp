/*
 * Tests user changes in three steps: the judgement of one entry's state, the way through journal
 * bytes and back, and recovery and commit on a real SQLite database in a temporary directory. The
 * recovery tests write a journal by hand, let TakeLock apply it, and then compare the database and
 * the collected reports. Reports is shared by the whole program, so it is emptied before each
 * recovery whose messages are counted.
 */
#include "store/journal_users.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <sys/stat.h>

#include "store/board.h"
#include "store/board_lock.h"
#include "store/journal_recovery.h"
#include "store/node_lock.h"
#include "tests/support/enigma_board.h"
#include "tests/support/temp_dir.h"

namespace {

std::vector<std::string> Reports;
void Collect(std::string_view Message) {
    // The text is copied, since the view need not outlive the call.
    Reports.emplace_back(Message);
}

TEST(JournalState, AUserChangeFoundMadeNotMadeOrChanged) {
    struct Case {
        const char* What;
        JournalKind Kind;
        std::string Old;
        bool Found;
        int Now;
        bool InGroups;
        JournalState Want;
    };
    // An activation is done only with status 2 and the groups together. Status 2 with a group
    // missing is neither that nor the planned 1, so it is Changed. An empty Old matches a status
    // of -1, and a user not found is Changed whatever the rest says.
    const Case Cases[] = {
        {"activated", JournalKind::UserActivate, "1", true, 2, true, JournalState::Done},
        {"still inactive", JournalKind::UserActivate, "1", true, 1, false, JournalState::Undone},
        {"active but a group missing: not ours", JournalKind::UserActivate, "1", true, 2, false,
         JournalState::Changed},
        {"disabled by the sysop since", JournalKind::UserActivate, "1", true, 0, false,
         JournalState::Changed},
        {"disabled", JournalKind::UserDisable, "1", true, 0, true, JournalState::Done},
        {"not yet disabled", JournalKind::UserDisable, "1", true, 1, true, JournalState::Undone},
        {"had no status", JournalKind::UserDisable, "", true, -1, true, JournalState::Undone},
        {"activated by the sysop since", JournalKind::UserDisable, "1", true, 2, true,
         JournalState::Changed},
        {"his row gone", JournalKind::UserDisable, "1", false, -1, false, JournalState::Changed},
    };
    for (const Case& K : Cases) {
        // Names the case in a failure, as all of them share one EXPECT line.
        SCOPED_TRACE(K.What);
        JournalEntry E;
        E.Kind = K.Kind;
        E.Old = K.Old;
        EXPECT_EQ(JournalUserState(E, K.Found, K.Now, K.InGroups), K.Want);
    }
}

TEST(JournalFormat, UserChangesParseAndImplausibleOnesDoNot) {
    JournalEntry A;
    A.Kind = JournalKind::UserActivate;
    A.Path = "/bbs/enigma/db/user.sqlite3";
    A.Device = 3;
    A.Inode = 44;
    A.Offset = 12;
    A.Old = "1";
    A.New = "users,members";
    JournalEntry D = A;
    D.Kind = JournalKind::UserDisable;
    // A disabling may name no groups, while the same empty New in an activation is refused below.
    D.New = "";
    std::vector<JournalEntry> Back;
    ASSERT_TRUE(JournalParse(JournalBytes({A, D}), Back));
    // A fatal check, because the lines below index both entries.
    ASSERT_EQ(Back.size(), 2u);
    EXPECT_EQ(Back[0].Offset, 12u);
    EXPECT_EQ(JournalUserGroups(Back[0]), (std::vector<std::string>{"users", "members"}));
    EXPECT_TRUE(JournalUserGroups(Back[1]).empty());
    EXPECT_EQ(Back[1].Old, "1");
    // Each function spoils one field of an entry that parses, so the refusal is due to that field
    // alone. JournalBytes writes the spoiled entry with a matching checksum, so it is not refused
    // as damaged.
    for (auto Spoil : std::vector<std::function<void(JournalEntry&)>>{
             [](JournalEntry& E) { E.New = ""; },         // an activation joins no group
             [](JournalEntry& E) { E.Old = "x"; },        // a status that is no number
             [](JournalEntry& E) { E.Target = "/x"; },    // a move's field
             [](JournalEntry& E) { E.Path = "user.db"; }, // not from the root
         }) {
        JournalEntry Bad = A;
        Spoil(Bad);
        EXPECT_FALSE(JournalParse(JournalBytes({Bad}), Back));
    }
}

// A board whose users ENiGMA½ keeps, and a journal a killed run left.
class JournalUsers : public ::testing::Test {
  public:
    void SetUp() override {
        for (const char* D : {"DATA", "KEEP", "HOST"}) {
            std::filesystem::create_directory(Dir / D);
        }
        // The tests below count on the ids following this order: Nora 1, Ben 2, Wren 3. Wren is
        // active from the start.
        EnigmaFixtureWrite(Db(), {{"Nora Quill", 1}, {"Ben Ash", 1}, {"Wren Hall", 2, {"users"}}});
        HostSetting Host;
        ASSERT_EQ(HostSettingFrom(("enigma:" + Dir / "enigma").c_str(), nullptr, Host), "");
        B = BoardOf(
            {.DataDir = Dir / "DATA/", .KeepDir = Dir / "KEEP/", .HostDataDir = Dir / "HOST/"},
            Host);
        Reports.clear();
    }
    std::string Db() const { return Dir / "enigma/user.sqlite3"; }
    JournalEntry Change(JournalKind Kind, std::uint64_t Id, std::string Old, std::string New) {
        struct stat Info {};
        // The database must exist already, as the entry takes its present device and inode;
        // without them recovery would refuse the journal as written for another file.
        EXPECT_EQ(stat(Db().c_str(), &Info), 0);
        JournalEntry E;
        E.Kind = Kind;
        E.Path = Db();
        E.Device = Info.st_dev;
        E.Inode = Info.st_ino;
        E.Offset = Id;
        E.Old = std::move(Old);
        E.New = std::move(New);
        return E;
    }
    void WriteJournal(const std::vector<JournalEntry>& Entries) {
        // Written straight to the DATA directory and not through a commit, so the changes it names
        // are still to be made.
        WriteFileBytes(Dir / "DATA/QUORIX.JNL", JournalBytes(Entries));
    }
    void TakeLock() {
        // JournalRecover needs the node lock held. The lock goes at the end of this function, so a
        // test can call it again; a second hold at the same time would stop the run.
        NodeLock Lock(B.LockFile, B.LockWaitMs);
        JournalRecover(B.Journal, &Collect);
    }

    TempDir Dir;
    Board B;
};

// Killed after the NUV record was written, before the database changed:
// the next run makes the change; one made already is not made again, and
// one the sysop undid since stands.
TEST_F(JournalUsers, RecoveryFinishesAUserChangeOnceAndLeavesTheSysopsAlone) {
    const std::string Nuv = Dir / "DATA/quorix.DAT";
    WriteFileBytes(Nuv, "old!");
    struct stat Info {};
    ASSERT_EQ(stat(Nuv.c_str(), &Info), 0);
    JournalEntry Record;
    Record.Kind = JournalKind::Write;
    Record.Path = Nuv;
    Record.Device = Info.st_dev;
    Record.Inode = Info.st_ino;
    // Offset stays 0, so Old must have min(4, 4 - 0) = 4 bytes for the entry to be plausible.
    Record.Size = 4;
    Record.Old = "old!";
    Record.New = "new!";
    const std::vector<JournalEntry> Group = {
        Record, Change(JournalKind::UserActivate, 1, "1", "users,members"),
        Change(JournalKind::UserDisable, 2, "1", ""),
        Change(JournalKind::UserDisable, 3, "1", ""), // Wren is active, not what was planned on
    };
    // The record now holds New, so recovery finds it done and reports nothing of it. The file must
    // keep its inode here, or the whole journal would be moved aside.
    WriteFileBytes(Nuv, "new!");
    WriteJournal(Group);
    TakeLock();
    EXPECT_FALSE(PathExists(Dir / "DATA/QUORIX.JNL"));
    EXPECT_EQ(EnigmaFixtureStatus(Db(), "Nora Quill"), 2);
    EXPECT_EQ(EnigmaFixtureGroups(Db(), "Nora Quill"),
              (std::vector<std::string>{"members", "users"}));
    EXPECT_EQ(EnigmaFixtureStatus(Db(), "Ben Ash"), 0);
    EXPECT_EQ(EnigmaFixtureStatus(Db(), "Wren Hall"), 2);
    // One report is for Wren, whose status 2 is neither the 0 wanted nor the 1 planned on; the
    // other closes the recovery. Changes made or found made are not reported one by one.
    ASSERT_EQ(Reports.size(), 2u);
    EXPECT_NE(Reports[0].find("user 3 in " + Db() + " was changed since, left alone"),
              std::string::npos)
        << Reports[0];
    EXPECT_TRUE(Reports[1].starts_with("finished the changes of an interrupted call of "))
        << Reports[1];

    // The same journal again (a kill during recovery): nothing more; and
    // the sysop's disabling of Nora since is left as he made it.
    EnigmaFixtureExec(Db(), "UPDATE user_property SET prop_value = '0' WHERE user_id = 1 AND "
                            "prop_name = 'account_status'");
    // Taken after the sysop's change, so the comparison shows that the second recovery wrote
    // nothing at all. Nora's 0 is neither the 2 wanted nor the 1 planned on, and Ben's 0 is
    // already done.
    const std::string Before = EnigmaFixtureDump(Db());
    WriteJournal(Group);
    Reports.clear();
    TakeLock();
    EXPECT_EQ(EnigmaFixtureDump(Db()), Before);
    // The two users changed since, and the group finished.
    EXPECT_EQ(Reports.size(), 3u);
}

TEST_F(JournalUsers, AUserChangeOutsideTheHostsDirectoryOrOnAnotherFileIsMovedAside) {
    TempDir Other;
    EnigmaFixtureWrite(Other / "user.sqlite3", {{"Nora Quill", 1}});
    JournalEntry Outside = Change(JournalKind::UserDisable, 1, "1", "");
    Outside.Path = Other / "user.sqlite3";
    JournalEntry Replaced = Change(JournalKind::UserDisable, 1, "1", "");
    // The path is right, but an inode one off is enough to make it another file.
    Replaced.Inode += 1;
    for (const JournalEntry& E : {Outside, Replaced}) {
        // Frees the name for the second round, whose journal would otherwise be moved aside as
        // QUORIX.BA1. Removing a file that is not there is no error.
        std::filesystem::remove(Dir / "DATA/QUORIX.BAD");
        WriteJournal({E});
        Reports.clear();
        TakeLock();
        EXPECT_TRUE(PathExists(Dir / "DATA/QUORIX.BAD"));
        ASSERT_EQ(Reports.size(), 1u);
        // Looks in the database the entry names, so the first round checks the one outside the
        // board; in both Nora keeps status 1.
        EXPECT_EQ(EnigmaFixtureStatus(E.Path, "Nora Quill"), 1) << Reports[0];
    }
}

// In one hold, a later change of the same user takes the earlier one's
// place, and a lookup through the group sees it before the commit.
TEST_F(JournalUsers, OneUserOneChangeInAGroup) {
    {
        BoardLock Lock(B);
        JournalGroup& G = Lock.Changes();
        // -1 means that the group plans no status for this user, not that he has none in the
        // database.
        EXPECT_EQ(G.PlannedUserStatus(Db(), 1), -1);
        G.ChangeUser(Db(), 1, JournalKind::UserActivate, 1, {"users"});
        EXPECT_EQ(G.PlannedUserStatus(Db(), 1), 2);
        // The status planned on is now 2, as the group shows it, though the database still holds 1
        // until the commit.
        G.ChangeUser(Db(), 1, JournalKind::UserDisable, 2, {"users", "vip"});
        EXPECT_EQ(G.PlannedUserStatus(Db(), 1), 0);
        EXPECT_EQ(EnigmaFixtureStatus(Db(), "Nora Quill"), 1);
        Lock.Commit();
    }
    EXPECT_EQ(EnigmaFixtureStatus(Db(), "Nora Quill"), 0);
    // The groups are those of the later change, which replaced the earlier one.
    EXPECT_EQ(EnigmaFixtureGroups(Db(), "Nora Quill"), (std::vector<std::string>{"users", "vip"}));
    // A hold that is not committed changes nothing.
    {
        BoardLock Lock(B);
        Lock.Changes().ChangeUser(Db(), 2, JournalKind::UserDisable, 1, {});
    }
    EXPECT_EQ(EnigmaFixtureStatus(Db(), "Ben Ash"), 1);
}

} // namespace
