#include "store/write_journal.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <sys/stat.h>

#include "store/board_lock.h"
#include "store/journal_format.h"
#include "store/journal_recovery.h"
#include "store/nuv_record.h"
#include "tests/support/temp_dir.h"

namespace {

std::string Record(char Fill) {
    return std::string(NuvRecordSize, Fill);
}

const std::uint8_t* Bytes(const std::string& Text) {
    return reinterpret_cast<const std::uint8_t*>(Text.data());
}

std::vector<std::string> Reports;
void Collect(std::string_view Message) {
    Reports.emplace_back(Message);
}

// A board's DataDir, KeepDir and host directory holding the files of the
// test and, when given, a journal.
class JournalFiles : public ::testing::Test {
  public:
    void SetUp() override {
        for (const char* D : {"DATA", "KEEP", "HOST"}) {
            std::filesystem::create_directory(Dir / D);
        }
        B = BoardOf(
            {.DataDir = Dir / "DATA/", .KeepDir = Dir / "KEEP/", .HostDataDir = Dir / "HOST/"});
        Reports.clear();
    }
    std::string Nuv() const { return ReadFileBytes(Dir / "DATA/quorix.DAT"); }
    std::string NuvPath() const { return Dir / "DATA/quorix.DAT"; }
    std::string Users() const { return Dir / "HOST/USERS.DAT"; }
    bool JournalLeft() const { return PathExists(Dir / "DATA/QUORIX.JNL"); }
    void WriteJournal(const std::vector<JournalEntry>& Entries) {
        WriteFileBytes(Dir / "DATA/QUORIX.JNL", JournalBytes(Entries));
    }
    // The next run takes the lock: what its transaction does first, with
    // the reports collected rather than logged.
    void TakeLock() {
        NodeLock Lock(B.LockFile, B.LockWaitMs);
        JournalRecover(B.Journal, &Collect);
    }

    TempDir Dir;
    Board B;
};

// A write entry planned on the file at Path as it is now.
JournalEntry WriteEntry(const std::string& Path, std::uint64_t Offset, std::string Old,
                        std::string New) {
    struct stat Info {};
    EXPECT_EQ(stat(Path.c_str(), &Info), 0) << Path;
    JournalEntry E;
    E.Kind = JournalKind::Write;
    E.Path = Path;
    E.Device = Info.st_dev;
    E.Inode = Info.st_ino;
    E.Size = static_cast<std::uint64_t>(Info.st_size);
    E.Offset = Offset;
    E.Old = std::move(Old);
    E.New = std::move(New);
    return E;
}

TEST(JournalState, AWriteFoundMadeNotMadeCutShortOrChanged) {
    struct Case {
        const char* What;
        std::string Old, New, Now;
        std::uint64_t SizeNow; // the file's size; the entry is at offset 10
        JournalState Want;
    };
    const Case Cases[] = {
        {"made", "abcd", "ABCD", "ABCD", 20, JournalState::Done},
        {"not made", "abcd", "ABCD", "abcd", 20, JournalState::Undone},
        {"cut short", "abcd", "ABCD", "ABcd", 20, JournalState::Undone},
        {"the host appended users since", "abcd", "ABCD", "abcd", 9000, JournalState::Undone},
        {"changed by the host", "abcd", "ABCD", "abXd", 20, JournalState::Changed},
        {"changed, new then other", "abcd", "ABCD", "ABxx", 20, JournalState::Changed},
        {"cut by someone", "abcd", "ABCD", "ab", 12, JournalState::Changed},
        // An append at the end of the file (offset 10, size 10 before).
        {"append not made", "", "NEW!", "", 10, JournalState::Undone},
        {"append cut short", "", "NEW!", "NE", 12, JournalState::Undone},
        {"append made", "", "NEW!", "NEW!", 14, JournalState::Done},
        {"append with more behind it", "", "NEW!", "NEW!", 15, JournalState::Changed},
        {"append of other bytes", "", "NEW!", "OLD", 13, JournalState::Changed},
        // A record rewritten in place with a longer part beyond the end.
        {"lengthening, not made", "ab", "ABCD", "ab", 12, JournalState::Undone},
        {"lengthening, made", "ab", "ABCD", "ABCD", 14, JournalState::Done},
    };
    for (const Case& K : Cases) {
        SCOPED_TRACE(K.What);
        JournalEntry E;
        E.Offset = 10;
        E.Old = K.Old;
        E.New = K.New;
        EXPECT_EQ(JournalWriteState(E, K.Now, K.SizeNow), K.Want);
    }
}

TEST(JournalState, ALineIsAppendedOnlyWhenTheFileDoesNotHoldIt) {
    JournalEntry E;
    E.Kind = JournalKind::Append;
    E.Offset = 5;
    E.New = "Nora Quill\r\n";
    EXPECT_EQ(JournalAppendState(E, "Nora Quill\r\n", true), JournalState::Done);
    // The sysop added lines after it since.
    EXPECT_EQ(JournalAppendState(E, "Nora Quill\r\nBen\r\n", false), JournalState::Done);
    EXPECT_EQ(JournalAppendState(E, "", false), JournalState::Undone);
    EXPECT_EQ(JournalAppendState(E, "Nora Q", false), JournalState::Undone);
    // The sysop cut the file and something else ends it.
    EXPECT_EQ(JournalAppendState(E, "", true), JournalState::Done);
}

TEST(JournalFormat, WholeJournalsParseAndAnyOtherBytesDoNot) {
    JournalEntry W;
    W.Kind = JournalKind::Write;
    W.Path = "/b/DATA/quorix.DAT";
    W.Device = 7;
    W.Inode = 99;
    W.Size = 20;
    W.Offset = 18;
    W.Old = "ab";
    W.New = "ABCD";
    JournalEntry M;
    M.Kind = JournalKind::Move;
    M.Path = "/b/DATA/NORA.USR";
    M.Target = "/b/KEEP/NORA.USR";
    std::string Bytes = JournalBytes({W, M});
    std::vector<JournalEntry> Back;
    ASSERT_TRUE(JournalParse(Bytes, Back));
    ASSERT_EQ(Back.size(), 2u);
    EXPECT_EQ(Back[0].Inode, 99u);
    EXPECT_EQ(Back[0].New, "ABCD");
    EXPECT_EQ(Back[1].Target, M.Target);
    // Torn at every length, or one byte altered anywhere.
    for (std::size_t Cut = 0; Cut < Bytes.size(); ++Cut) {
        EXPECT_FALSE(JournalParse(Bytes.substr(0, Cut), Back)) << Cut;
    }
    for (std::size_t At = 0; At < Bytes.size(); ++At) {
        std::string Bad = Bytes;
        Bad[At] = static_cast<char>(Bad[At] ^ 0x20);
        EXPECT_FALSE(JournalParse(Bad, Back)) << At;
    }
    EXPECT_FALSE(JournalParse("QXJ2\x05", Back));
    // Old bytes that do not fit the file's recorded size: not the door's.
    W.Size = 19;
    EXPECT_FALSE(JournalParse(JournalBytes({W}), Back));
}

TEST_F(JournalFiles, AGroupIsMadeWhenCommittedAndReadsSeeItBefore) {
    WriteFileBytes(NuvPath(), Record('a'));
    {
        BoardLock Lock(B);
        JournalGroup& Group = Lock.Changes();
        PlatformFile File = FileOpen(NuvPath(), FileMode::ReadWrite);
        const std::string Two = Record('A') + Record('b');
        Group.WriteAt(File, 0, Bytes(Two), Two.size());
        Group.AppendLine(Dir / "DATA/QUORIX.LOG", "a line");
        // Nothing on disk yet; the group's own reads see its writes.
        EXPECT_EQ(Nuv(), Record('a'));
        EXPECT_FALSE(PathExists(Dir / "DATA/QUORIX.LOG"));
        EXPECT_TRUE(Group.FileExists(Dir / "DATA/quorix.log"));
        EXPECT_EQ(Group.FileSize(File), 2 * NuvRecordSize);
        std::string Back(NuvRecordSize, 0);
        Group.ReadAt(File, NuvRecordSize, reinterpret_cast<std::uint8_t*>(Back.data()),
                     Back.size());
        EXPECT_EQ(Back, Record('b'));
        FileClose(File);
        Lock.Commit();
        EXPECT_EQ(Nuv(), Record('A') + Record('b'));
    }
    EXPECT_EQ(ReadFileBytes(Dir / "DATA/QUORIX.LOG"), "a line\r\n");
    EXPECT_FALSE(JournalLeft());
}

TEST_F(JournalFiles, AStopInsideTheTransactionMakesNothing) {
    WriteFileBytes(NuvPath(), Record('a'));
    EXPECT_EXIT(
        {
            BoardLock Lock(B);
            PlatformFile File = FileOpen(NuvPath(), FileMode::ReadWrite);
            Lock.Changes().WriteAt(File, 0, Bytes(Record('A')), NuvRecordSize);
            Lock.Changes().Erase(NuvPath());
            std::exit(101);
        },
        testing::ExitedWithCode(101), "");
    EXPECT_EQ(Nuv(), Record('a'));
    EXPECT_FALSE(JournalLeft());
}

TEST_F(JournalFiles, ATransactionEndedWithoutItsCommitMakesNothing) {
    // An early return, or a stop that unwinds through the transaction.
    WriteFileBytes(NuvPath(), Record('a'));
    auto Plan = [&](BoardLock& Lock) {
        PlatformFile File = FileOpen(NuvPath(), FileMode::ReadWrite);
        Lock.Changes().WriteAt(File, 0, Bytes(Record('A')), NuvRecordSize);
        Lock.Changes().AppendLine(Dir / "DATA/QUORIX.LOG", "a line");
        Lock.Changes().Erase(NuvPath());
    };
    {
        BoardLock Lock(B);
        Plan(Lock);
    }
    try {
        BoardLock Lock(B);
        Plan(Lock);
        throw 1;
    } catch (int) {
    }
    EXPECT_EQ(Nuv(), Record('a'));
    EXPECT_FALSE(PathExists(Dir / "DATA/QUORIX.LOG"));
    EXPECT_FALSE(JournalLeft());
    EXPECT_FALSE(NodeLockHeld());
}

// A journal left by a run killed after its first changes: every entry found
// not made is made, one found made stays, one changed since is left alone
// and reported; a file the host lengthened since is not cut back.
TEST_F(JournalFiles, RecoveryFinishesTheGroup) {
    WriteFileBytes(NuvPath(), Record('a') + Record('b'));
    WriteFileBytes(Users(), std::string(3000, 'u'));
    WriteFileBytes(Dir / "DATA/NORA.USR", "answers");
    WriteFileBytes(Dir / "DATA/BEN.USR", "answers");
    WriteFileBytes(Dir / "DATA/BLAKLIST.TXT", "Old One\r\n");
    std::vector<JournalEntry> Group = {
        WriteEntry(NuvPath(), 0, "aaaa", "AAAA"),
        WriteEntry(NuvPath(), NuvRecordSize, "bbbb", "BBBB"),
        WriteEntry(Users(), 1567, "uu", "UU"),
        WriteEntry(Users(), 100, "uu", "XX"),
    };
    Group.push_back({JournalKind::Move, Dir / "DATA/NORA.USR", Dir / "KEEP/NORA.USR"});
    Group.push_back({JournalKind::Erase, Dir / "DATA/BEN.USR"});
    JournalEntry Line{JournalKind::Append, Dir / "DATA/BLAKLIST.TXT"};
    Line.Offset = 9;
    Line.New = "Ben\r\n";
    Group.push_back(Line);
    JournalEntry Log{JournalKind::Append, Dir / "DATA/QUORIX.LOG"};
    Log.New = "12/24/2026 10:00 Ben DELETED\r\n";
    Group.push_back(Log);
    WriteJournal(Group);
    // Made before the kill: the first record write and the line in the log.
    std::string Nuv1 = "AAAA" + Record('a').substr(4) + Record('b');
    WriteFileBytes(NuvPath(), Nuv1);
    WriteFileBytes(Dir / "DATA/QUORIX.LOG", Log.New);
    // Since: the host signed up a user, and the sysop changed bytes 100-101.
    std::string Host =
        std::string(100, 'u') + "sy" + std::string(2898, 'u') + std::string(1567, 'n');
    WriteFileBytes(Users(), Host);
    TakeLock();
    EXPECT_EQ(Nuv(), "AAAA" + Record('a').substr(4) + "BBBB" + Record('b').substr(4));
    Host.replace(1567, 2, "UU");
    EXPECT_EQ(ReadFileBytes(Users()), Host);
    EXPECT_TRUE(FileIsRegular(Dir / "KEEP/NORA.USR"));
    EXPECT_FALSE(FileIsRegular(Dir / "DATA/NORA.USR"));
    EXPECT_FALSE(FileIsRegular(Dir / "DATA/BEN.USR"));
    EXPECT_EQ(ReadFileBytes(Dir / "DATA/BLAKLIST.TXT"), "Old One\r\nBen\r\n");
    EXPECT_EQ(ReadFileBytes(Dir / "DATA/QUORIX.LOG"), Log.New);
    EXPECT_FALSE(JournalLeft());
    ASSERT_EQ(Reports.size(), 2u);
    EXPECT_NE(Reports[0].find("USERS.DAT at byte 100 was changed since, left alone"),
              std::string::npos)
        << Reports[0];
    // One line says a call was cut short and finished, and when.
    EXPECT_TRUE(Reports[1].starts_with("finished the changes of an interrupted call of "))
        << Reports[1];
    // Applied again (a second kill during recovery): nothing changes.
    WriteJournal(Group);
    std::string Users1 = ReadFileBytes(Users());
    TakeLock();
    EXPECT_EQ(ReadFileBytes(Users()), Users1);
    EXPECT_EQ(ReadFileBytes(Dir / "DATA/BLAKLIST.TXT"), "Old One\r\nBen\r\n");
    EXPECT_EQ(ReadFileBytes(Dir / "DATA/QUORIX.LOG"), Log.New);
}

TEST_F(JournalFiles, AnAppendCutShortIsFinished) {
    const std::string Before = Record('a');
    WriteFileBytes(NuvPath(), Before);
    const std::string New = Record('n');
    WriteJournal({WriteEntry(NuvPath(), NuvRecordSize, "", New)});
    WriteFileBytes(NuvPath(), Before + New.substr(0, 1000));
    TakeLock();
    EXPECT_EQ(Nuv(), Before + New);
}

// A journal that cannot be used is moved aside whole, with nothing written.
TEST_F(JournalFiles, AJournalThatCannotBeUsedIsMovedAside) {
    struct Case {
        const char* What;
        std::function<std::string(JournalFiles&)> Make; // the journal's bytes
        const char* Why;
    };
    const Case Cases[] = {
        {"torn",
         [](JournalFiles& T) {
             std::string B = JournalBytes({WriteEntry(T.NuvPath(), 0, "aaaa", "AAAA")});
             return B.substr(0, B.size() - 3);
         },
         "torn"},
        {"another file at the path",
         [](JournalFiles& T) {
             JournalEntry E = WriteEntry(T.NuvPath(), 0, "aaaa", "AAAA");
             // The board copied: the same bytes under another inode.
             std::filesystem::copy_file(T.NuvPath(), T.Dir / "DATA/copy");
             std::filesystem::rename(T.Dir / "DATA/copy", T.NuvPath());
             return JournalBytes({E});
         },
         "another file"},
        {"outside the board",
         [](JournalFiles& T) {
             WriteFileBytes(T.Dir / "elsewhere", Record('a'));
             return JournalBytes({WriteEntry(T.NuvPath(), 0, "aaaa", "AAAA"),
                                  WriteEntry(T.Dir / "elsewhere", 0, "aaaa", "AAAA")});
         },
         "outside this board"},
        {"a move out of the board",
         [](JournalFiles& T) {
             return JournalBytes(
                 {{JournalKind::Move, T.Dir / "DATA/NORA.USR", T.Dir / "elsewhere.USR"}});
         },
         "outside this board"},
    };
    for (const Case& K : Cases) {
        SCOPED_TRACE(K.What);
        Reports.clear();
        WriteFileBytes(NuvPath(), Record('a'));
        WriteFileBytes(Dir / "DATA/NORA.USR", "answers");
        std::string Journal = K.Make(*this);
        WriteFileBytes(Dir / "DATA/QUORIX.JNL", Journal);
        TakeLock();
        EXPECT_EQ(Nuv(), Record('a'));
        EXPECT_TRUE(FileIsRegular(Dir / "DATA/NORA.USR"));
        EXPECT_FALSE(JournalLeft());
        ASSERT_EQ(Reports.size(), 1u);
        EXPECT_NE(Reports[0].find(K.Why), std::string::npos) << Reports[0];
        EXPECT_NE(Reports[0].find("QUORIX.JNL not applied"), std::string::npos) << Reports[0];
    }
    // Each kept under a name of its own.
    EXPECT_EQ(ReadFileBytes(Dir / "DATA/QUORIX.BAD").size() > 0, true);
    EXPECT_TRUE(FileIsRegular(Dir / "DATA/QUORIX.BA1"));
    EXPECT_TRUE(FileIsRegular(Dir / "DATA/QUORIX.BA2"));
    EXPECT_TRUE(FileIsRegular(Dir / "DATA/QUORIX.BA3"));
}

TEST_F(JournalFiles, AReadOnlyRunLeavesTheJournalForTheDoor) {
    WriteFileBytes(NuvPath(), Record('a'));
    WriteJournal({WriteEntry(NuvPath(), 0, "aaaa", "AAAA")});
    { BoardLock ReadOnly(B, JournalRecovery::Leave); }
    EXPECT_TRUE(JournalPending(B.Journal));
    EXPECT_EQ(Nuv(), Record('a'));
    { BoardLock Door(B); }
    EXPECT_FALSE(JournalPending(B.Journal));
    EXPECT_EQ(Nuv().substr(0, 4), "AAAA");
}

TEST_F(JournalFiles, AnOddShapeStillStops) {
    // A partial record no journal explains was not left by the door.
    WriteFileBytes(NuvPath(), Record('a') + "xyz");
    EXPECT_EXIT(
        {
            BoardLock Lock(B);
            NuvFile F;
            NuvOpenExisting(Lock, F);
        },
        testing::ExitedWithCode(100), "");
}

TEST_F(JournalFiles, ANewNuvFileIsWholeOrAbsent) {
    // A temporary file left by a run killed before its rename is written
    // over; the file appears holding the placeholder alone.
    WriteFileBytes(Dir / "DATA/QUORIX.NEW", std::string(4096, '\0'));
    NuvCreateWithPlaceholder(B);
    NuvRecord Placeholder = NuvPlaceholder();
    EXPECT_EQ(Nuv(),
              std::string(reinterpret_cast<const char*>(Placeholder.Image.data()), NuvRecordSize));
    EXPECT_FALSE(PathExists(Dir / "DATA/QUORIX.NEW"));
    // An existing file, in any spelling, is never replaced.
    WriteFileBytes(Dir / "DATA/QUORIX.dat", "");
    std::filesystem::remove(NuvPath());
    EXPECT_EXIT(NuvCreateWithPlaceholder(B), testing::ExitedWithCode(5), "");
    EXPECT_EQ(ReadFileBytes(Dir / "DATA/QUORIX.dat"), "");
}

// An ENiGMA½ user's change, which may wait for or stop on another writer,
// is made before the rest of its group: the log line that tells of the
// decision is made only once the decision is.
TEST(JournalEntryOrder, AUserChangeIsMadeBeforeTheRestOfItsGroup) {
    std::vector<JournalEntry> Entries(4);
    Entries[0].Kind = JournalKind::Append;
    Entries[1].Kind = JournalKind::UserActivate;
    Entries[2].Kind = JournalKind::Write;
    Entries[3].Kind = JournalKind::UserDisable;
    std::string Order;
    JournalMakeEntries(Entries,
                       [&Order](const JournalEntry& E) { Order += static_cast<char>(E.Kind); });
    EXPECT_EQ(Order, "VDAW");
}

} // namespace
