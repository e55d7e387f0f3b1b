#include "platform/write_journal.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "config/config.h"
#include "platform/critical.h"
#include "platform/node_lock.h"
#include "store/nuv_record.h"
#include "tests/support/temp_dir.h"

namespace {

std::string Record(char Fill) {
    return std::string(NuvRecordSize, Fill);
}

// A DataDir holding the files of the test and, when given, a journal; the
// node lock points at it.
class JournalFiles : public ::testing::Test {
  protected:
    void SetUp() override {
        std::filesystem::create_directory(Dir / "DATA");
        DoorConfig = {};
        DoorConfig.DataDir = Dir / "DATA/";
        NodeLockUseDir(DoorConfig.DataDir);
    }
    void TearDown() override { NodeLockForgetDir(); }
    std::string Nuv() const { return ReadFileBytes(Dir / "DATA/quorix.DAT"); }
    std::string NuvPath() const { return Dir / "DATA/quorix.DAT"; }
    bool JournalLeft() const { return PathExists(Dir / "DATA/QUORIX.JNL"); }
    void WriteJournal(const std::vector<JournalEntry>& Entries, std::size_t Cut = 0) {
        std::string Bytes;
        for (const JournalEntry& E : Entries) {
            Bytes += JournalEntryBytes(E);
        }
        WriteFileBytes(Dir / "DATA/QUORIX.JNL", Bytes.substr(0, Bytes.size() - Cut));
    }
    // The next run takes the lock.
    void TakeLock() { CriticalSection Section; }

    TempDir Dir;
};

TEST_F(JournalFiles, AnAppendCutShortIsTakenBackToTheLengthBeforeIt) {
    // Two records, then 1000 bytes of a third that a kill cut off; the
    // journal of that append holds the length before it and no old bytes.
    const std::string Before = Record('a') + Record('b');
    WriteFileBytes(NuvPath(), Before + std::string(1000, 'c'));
    WriteJournal({{NuvPath(), Before.size(), Before.size(), ""}});
    TakeLock();
    EXPECT_EQ(Nuv(), Before);
    EXPECT_FALSE(JournalLeft());
    NuvFile File;
    NuvOpenExisting(File);
    EXPECT_EQ(NuvRecordCount(File), 2u);
}

TEST_F(JournalFiles, AGroupOfWritesIsPutBackNewestFirst) {
    // Records 2 and 3 rewritten in one write, of which the first half landed;
    // then the same file's record 2 again and an append to another file. All
    // of it goes back to how it stood when the group began.
    const std::string Old = Record('b') + Record('c');
    WriteFileBytes(NuvPath(), Record('a') + Record('X') + Record('c') + "tail");
    WriteFileBytes(Dir / "DATA/USERS.DAT", "usersMORE");
    WriteJournal({{NuvPath(), 3 * NuvRecordSize, NuvRecordSize, Old},
                  {NuvPath(), 3 * NuvRecordSize, NuvRecordSize, Record('B')},
                  {Dir / "DATA/USERS.DAT", 5, 5, ""}});
    TakeLock();
    EXPECT_EQ(Nuv(), Record('a') + Old);
    EXPECT_EQ(ReadFileBytes(Dir / "DATA/USERS.DAT"), "users");
    EXPECT_FALSE(JournalLeft());
}

TEST_F(JournalFiles, AnEntryCutShortWasNeverApplied) {
    // The run ended while it wrote the second entry: its write never began,
    // the first entry's did.
    WriteFileBytes(NuvPath(), Record('A') + Record('B'));
    const JournalEntry First{NuvPath(), 2 * NuvRecordSize, 0, Record('a')};
    const JournalEntry Second{NuvPath(), 2 * NuvRecordSize, NuvRecordSize, Record('b')};
    for (std::size_t Cut : {std::size_t{1}, std::size_t{20}, NuvRecordSize + 20}) {
        WriteFileBytes(NuvPath(), Record('A') + Record('B'));
        WriteJournal({First, Second}, Cut);
        TakeLock();
        EXPECT_EQ(Nuv(), Record('a') + Record('B')) << Cut;
        EXPECT_FALSE(JournalLeft()) << Cut;
    }
    // A journal cut inside its first entry: nothing was touched.
    WriteFileBytes(Dir / "DATA/QUORIX.JNL", "QXJ2\x05");
    TakeLock();
    EXPECT_EQ(Nuv(), Record('a') + Record('B'));
    EXPECT_FALSE(JournalLeft());
}

TEST_F(JournalFiles, AFinishedBracketLeavesNoJournalAndAnOddShapeStillStops) {
    {
        CriticalSection Section;
        NuvFile File;
        NuvCreate(File);
        NuvRecord R = NuvPlaceholder();
        NuvWrite(File, R);
        NuvClose(File);
        EXPECT_TRUE(JournalLeft());
    }
    EXPECT_FALSE(JournalLeft());
    // A partial record no journal explains was not left by the door.
    WriteFileBytes(NuvPath(), Record('a') + "xyz");
    EXPECT_EXIT(
        {
            CriticalSection Section;
            NuvFile F;
            NuvOpenExisting(F);
        },
        testing::ExitedWithCode(100), "");
}

TEST_F(JournalFiles, AWriteOfTheBytesAlreadyThereNeedsNoEntryAndTheGroupStillGoesBack) {
    // A pass rewrites records 1 and 2 after record 1 was changed in the same
    // bracket: the first rewrite puts nothing back, record 2 was never
    // changed; a stop after them still brings back the file as it began.
    const std::string Start = Record('a') + Record('b');
    WriteFileBytes(NuvPath(), Start);
    const auto Bytes = [](const std::string& Text) {
        return reinterpret_cast<const std::uint8_t*>(Text.data());
    };
    std::string Left;
    {
        CriticalSection Section;
        PlatformFile File = FileOpen(NuvPath(), FileMode::ReadWrite);
        const std::string Changed = Record('A') + Record('b');
        JournalWriteAt(File, 0, Bytes(Changed), NuvRecordSize);
        JournalWriteAt(File, 0, Bytes(Changed), Changed.size());
        FileClose(File);
        Left = ReadFileBytes(Dir / "DATA/QUORIX.JNL");
    }
    std::vector<JournalEntry> Entries = JournalParse(Left);
    ASSERT_EQ(Entries.size(), 1u);
    EXPECT_EQ(Entries[0].Old, Record('a'));
    EXPECT_EQ(Nuv(), Record('A') + Record('b'));
    // The same bytes left behind by a stop inside the bracket.
    WriteFileBytes(Dir / "DATA/QUORIX.JNL", Left);
    TakeLock();
    EXPECT_EQ(Nuv(), Start);
}

TEST_F(JournalFiles, ANewNuvFileIsWholeOrAbsent) {
    // A temporary file left by a run killed before its rename is written
    // over; the file appears holding the placeholder alone.
    WriteFileBytes(Dir / "DATA/QUORIX.NEW", std::string(4096, '\0'));
    NuvCreateWithPlaceholder();
    NuvRecord Placeholder = NuvPlaceholder();
    EXPECT_EQ(Nuv(),
              std::string(reinterpret_cast<const char*>(Placeholder.Image.data()), NuvRecordSize));
    EXPECT_FALSE(PathExists(Dir / "DATA/QUORIX.NEW"));
    // An existing file, in any spelling, is never replaced.
    WriteFileBytes(Dir / "DATA/QUORIX.dat", "");
    std::filesystem::remove(NuvPath());
    EXPECT_EXIT(NuvCreateWithPlaceholder(), testing::ExitedWithCode(5), "");
    EXPECT_EQ(ReadFileBytes(Dir / "DATA/QUORIX.dat"), "");
}

} // namespace
