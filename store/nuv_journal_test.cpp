#include "store/nuv_journal.h"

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

// A DataDir holding a NUV file and, when given, a journal; the node lock
// points at it.
class NuvJournalFiles : public ::testing::Test {
  protected:
    void SetUp() override {
        std::filesystem::create_directory(Dir / "DATA");
        DoorConfig = {};
        DoorConfig.DataDir = Dir / "DATA/";
        NodeLockUseDir(DoorConfig.DataDir);
    }
    void TearDown() override { NodeLockForgetDir(); }
    std::string Nuv() const { return ReadFileBytes(Dir / "DATA/quorix.DAT"); }
    bool JournalLeft() const { return PathExists(Dir / "DATA/QUORIX.JNL"); }
    void Recover() {
        CriticalSection Section;
        NuvJournalRecover();
    }

    TempDir Dir;
};

TEST_F(NuvJournalFiles, AnAppendCutShortIsTakenBackToTheLengthBeforeIt) {
    // Two records, then 1000 bytes of a third that a kill cut off; the
    // journal of that append holds the length before it and no old bytes.
    const std::string Before = Record('a') + Record('b');
    WriteFileBytes(Dir / "DATA/quorix.DAT", Before + std::string(1000, 'c'));
    WriteFileBytes(Dir / "DATA/QUORIX.JNL", NuvJournalImage(Before.size(), Before.size(), ""));
    Recover();
    EXPECT_EQ(Nuv(), Before);
    EXPECT_FALSE(JournalLeft());
    // Now the file opens as any other.
    NuvFile File;
    NuvOpenExisting(File);
    EXPECT_EQ(NuvRecordCount(File), 2u);
}

TEST_F(NuvJournalFiles, ARewriteCutShortGetsItsOldBytesBack) {
    // Records 2 and 3 were being rewritten in one write; the first half of
    // it reached the file.
    const std::string Old = Record('b') + Record('c');
    std::string Torn = Record('B') + Record('c');
    WriteFileBytes(Dir / "DATA/quorix.DAT", Record('a') + Torn);
    WriteFileBytes(Dir / "DATA/QUORIX.JNL", NuvJournalImage(3 * NuvRecordSize, NuvRecordSize, Old));
    Recover();
    EXPECT_EQ(Nuv(), Record('a') + Old);
    EXPECT_FALSE(JournalLeft());
}

TEST_F(NuvJournalFiles, AJournalCutShortLeavesTheFileAlone) {
    // The run ended while it wrote the journal: the NUV write never began.
    const std::string Image = NuvJournalImage(NuvRecordSize, 0, Record('a'));
    for (std::size_t Cut : {std::size_t{0}, std::size_t{3}, std::size_t{27}, Image.size() - 1}) {
        WriteFileBytes(Dir / "DATA/quorix.DAT", Record('A'));
        WriteFileBytes(Dir / "DATA/QUORIX.JNL", Image.substr(0, Cut));
        Recover();
        EXPECT_EQ(Nuv(), Record('A')) << Cut;
        EXPECT_FALSE(JournalLeft()) << Cut;
    }
}

TEST_F(NuvJournalFiles, AWriteLeavesNoJournalAndAnOddShapeWithoutOneStillStops) {
    NuvFile File;
    NuvCreate(File);
    NuvRecord R = NuvPlaceholder();
    NuvWrite(File, R);
    NuvClose(File);
    EXPECT_FALSE(JournalLeft());
    // A partial record no journal explains was not left by the door.
    WriteFileBytes(Dir / "DATA/quorix.DAT", Record('a') + "xyz");
    EXPECT_EXIT(
        {
            CriticalSection Section;
            NuvFile F;
            NuvOpenExisting(F);
        },
        testing::ExitedWithCode(100), "");
}

TEST_F(NuvJournalFiles, ANewFileIsWholeOrAbsent) {
    // A temporary file left by a run killed before its rename is written
    // over; the file appears holding the placeholder alone.
    WriteFileBytes(Dir / "DATA/QUORIX.NEW", std::string(4096, '\0'));
    NuvCreateWithPlaceholder();
    NuvRecord Placeholder = NuvPlaceholder();
    EXPECT_EQ(Nuv(),
              std::string(reinterpret_cast<const char*>(Placeholder.Image.data()), NuvRecordSize));
    EXPECT_FALSE(PathExists(Dir / "DATA/QUORIX.NEW"));
    // An existing file, in any spelling, is never replaced.
    WriteFileBytes(Dir / "DATA/quorix.DAT", "");
    std::filesystem::rename(Dir / "DATA/quorix.DAT", Dir / "DATA/QUORIX.dat");
    EXPECT_EXIT(NuvCreateWithPlaceholder(), testing::ExitedWithCode(5), "");
    EXPECT_EQ(ReadFileBytes(Dir / "DATA/QUORIX.dat"), "");
}

} // namespace
