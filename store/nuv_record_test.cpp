/*
 * Checks that the NUV record codec and the file calls on top of it keep to a fixed byte layout.
 * The record tests lay bytes into an image by hand, decode it, change fields, encode it and
 * compare the whole image, so a byte that moved or was lost shows. The file tests take the lock of
 * a board in a temporary directory, then read, seek and write records, and look at the result in a
 * later pass. Calls that must end the program run as exit tests in a child process, so the parent
 * goes on with its own file and lock.
 */
#include "store/nuv_record.h"

#include <gtest/gtest.h>

#include <cstring>

#include "config/config.h"
#include "tests/support/temp_dir.h"

namespace {

// Lays out a string field as a length byte at At and the characters from At + 1. Bytes after the
// characters keep what they held, which the test of changed fields relies on. There is no bounds
// check, so At + 1 + Chars.size() must stay within the image.
void PutText(NuvRecord& R, std::size_t At, std::uint8_t Length, const std::string& Chars) {
    R.Image[At] = Length;
    std::memcpy(R.Image.data() + At + 1, Chars.data(), Chars.size());
}

NuvRecord BusyRecord() {
    NuvRecord R;
    for (std::size_t I = 0; I < NuvRecordSize; ++I) {
        // Gives values from 1 to 255 and never 0: byte 0 is 1, byte 1 is 14, byte 20 is 260 % 255
        // + 1 = 6. With no zero in the image, a tail that encoding cleared by mistake would show.
        R.Image[I] = static_cast<std::uint8_t>(I * 13 % 255 + 1);
    }
    return R;
}

std::string Bytes(const NuvRecord& R) {
    return std::string(reinterpret_cast<const char*>(R.Image.data()), NuvRecordSize);
}

TEST(NuvRecord, FieldsSitAtTheirOffsets) {
    NuvRecord Hand;
    PutText(Hand, 0, 4, "Anna");
    Hand.Image[37] = 0xAA; // reserved
    Hand.Image[38] = 0xBB;
    PutText(Hand, 39, 6, "9:05pm");
    PutText(Hand, 48, 3, "7/4");
    PutText(Hand, 57, 8, "Anna.USR");
    Hand.Image[70] = 3;
    Hand.Image[71] = 4;
    Hand.Image[72] = 5;
    PutText(Hand, 73, 5, "first");
    // Comment N starts at 73 + 256 * (N - 1), so comment 10 has its length byte at 2377 and its
    // last character at 2632, right before the voters.
    PutText(Hand, 73 + 256 * 9, 255, std::string(255, 'c')); // comment 10 fills its field
    PutText(Hand, 2633, 3, "Bob");
    // Voter 50's length byte is at 2633 + 2009 = 4642 and its characters run from 4643 to 4682, so
    // a field one byte too long would spill into the flags at 4683.
    PutText(Hand, 2633 + 41 * 49, 40, std::string(40, 'v')); // voter 50 ends at 4682
    Hand.Image[4683] = 1;
    Hand.Image[4685] = 1;

    NuvRecord R = NuvDecode(Hand.Image.data());
    EXPECT_EQ(R.Name, "Anna");
    EXPECT_EQ(R.AppliedTime, "9:05pm");
    EXPECT_EQ(R.AppliedDate, "7/4");
    EXPECT_EQ(R.InfoFileName, "Anna.USR");
    EXPECT_EQ(R.YesVotes, 3);
    EXPECT_EQ(R.NoVotes, 4);
    EXPECT_EQ(R.AbstainVotes, 5);
    EXPECT_EQ(R.Comments[1], "first");
    EXPECT_EQ(R.Comments[10], std::string(255, 'c'));
    EXPECT_EQ(R.Voters[1], "Bob");
    EXPECT_EQ(R.Voters[50], std::string(40, 'v'));
    EXPECT_TRUE(R.Closed);
    EXPECT_FALSE(R.Nuked);
    EXPECT_TRUE(R.Validated);
    for (int I = 2; I <= 9; ++I) {
        EXPECT_EQ(R.Comments[I], "");
    }

    // The way back: the same record made from fields must encode to the image laid out by hand.
    // Bytes 37 and 38 are set directly, since 0xAA reads as no waiting decision and encoding
    // leaves both as they are.
    NuvRecord Built = NuvNew();
    Built.Image[37] = 0xAA;
    Built.Image[38] = 0xBB;
    Built.Name = R.Name;
    Built.AppliedTime = R.AppliedTime;
    Built.AppliedDate = R.AppliedDate;
    Built.InfoFileName = R.InfoFileName;
    Built.YesVotes = 3;
    Built.NoVotes = 4;
    Built.AbstainVotes = 5;
    Built.Comments = R.Comments;
    Built.Voters = R.Voters;
    Built.Closed = true;
    Built.Validated = true;
    NuvEncode(Built);
    EXPECT_EQ(Bytes(Built), Bytes(Hand));
}

TEST(NuvRecord, UnchangedRecordKeepsEveryByte) {
    NuvRecord Busy = BusyRecord();
    // The length byte is cut to NuvNameMax on reading, but the 200 itself has to survive, because
    // encoding rewrites a string only when it differs from what the field reads as.
    Busy.Image[0] = 200; // a name that claims more than its field
    NuvRecord R = NuvDecode(Busy.Image.data());
    EXPECT_EQ(R.Name.size(), NuvNameMax);
    NuvEncode(R);
    EXPECT_EQ(Bytes(R), Bytes(Busy));
}

TEST(NuvRecord, ChangedFieldsRewriteOnlyTheirBytes) {
    NuvRecord Busy = BusyRecord();
    // The flags Closed, Nuked and Validated are at 4683 to 4685. The first stays true, the second
    // goes from true to false and the third from false to true, so both kinds of rewrite are met
    // beside a 7 that must stay.
    Busy.Image[4683] = 7;
    Busy.Image[4684] = 7;
    Busy.Image[4685] = 0;
    NuvRecord R = NuvDecode(Busy.Image.data());
    EXPECT_TRUE(R.Closed);
    R.Nuked = false;
    R.Validated = true;
    // Byte 70 is 146 in the busy image (910 % 255 + 1), so 0 is a real change.
    R.YesVotes = 0;
    R.Voters[2] = "Carl";
    NuvEncode(R);

    NuvRecord Expected = Busy;
    Expected.Image[4684] = 0; // Closed left alone stays 7
    Expected.Image[4685] = 1;
    Expected.Image[70] = 0;
    // Voter 2 starts at 2674. Only its length byte and four characters change; the old characters
    // from 2679 on stay.
    PutText(Expected, 2633 + 41, 4, "Carl");
    EXPECT_EQ(Bytes(R), Bytes(Expected));
}

TEST(NuvRecord, PlaceholderIsAClosedTempAndZeroes) {
    NuvRecord Expected;
    PutText(Expected, 0, 4, "TEMP");
    Expected.Image[4683] = 1;
    EXPECT_EQ(Bytes(NuvPlaceholder()), Bytes(Expected));
    NuvRecord P = NuvDecode(NuvPlaceholder().Image.data());
    EXPECT_TRUE(P.Closed);
    EXPECT_FALSE(P.Nuked || P.Validated);
}

// The NUV file in a board of its own; every pass runs under the board's
// lock, as the door's do.
class NuvFileTest : public testing::Test {
  protected:
    std::string FilePath() const { return Dir / "quorix.DAT"; }
    // Declared before B, which is built from its path: members are initialised in the order of
    // declaration.
    TempDir Dir;
    Board B = BoardOf({.DataDir = Dir.Path()});
};

// Writes at the file's present position, so the caller's last seek, read or write decides whether
// this replaces a record or appends one.
void WriteNamed(NuvFile& F, const std::string& Name) {
    NuvRecord R = NuvNew();
    R.Name = Name;
    NuvWrite(F, R);
}

TEST_F(NuvFileTest, CreatingOpenMakesAnEmptyFileThatRecordsAreWrittenInto) {
    {
        BoardLock Lock(B);
        NuvFile F;
        NuvOpenCreating(Lock, F);
        EXPECT_EQ(NuvRecordCount(F), 0u);
        WriteNamed(F, "One");
        WriteNamed(F, "Two");
        NuvClose(F);
        Lock.Commit();
    }
    EXPECT_EQ(ReadFileBytes(FilePath()).size(), 2 * NuvRecordSize);

    // Read, go back one record and rewrite it in place; write at count + 1
    // appends.
    {
        BoardLock Lock(B);
        NuvFile F;
        NuvOpenExisting(Lock, F);
        EXPECT_EQ(NuvRecordCount(F), 2u);
        EXPECT_EQ(NuvReadNext(F).Name, "One");
        NuvRecord Second = NuvReadNext(F);
        EXPECT_EQ(Second.Name, "Two");
        Second.Closed = true;
        // Records are numbered from 1. Two reads have moved past record 2, so the position goes
        // back to it; the rewrite then leaves it at 3, which is count + 1, and "Three" is
        // appended.
        NuvSeek(F, 2);
        NuvWrite(F, Second);
        WriteNamed(F, "Three");
        NuvClose(F);
        Lock.Commit();
    }

    BoardLock Lock(B);
    NuvFile F;
    // Opening with creation must keep a file that is there already, so all three records are still
    // counted.
    NuvOpenCreating(Lock, F);
    EXPECT_EQ(NuvRecordCount(F), 3u);
    NuvSeek(F, 2);
    NuvRecord Back = NuvReadNext(F);
    EXPECT_EQ(Back.Name, "Two");
    EXPECT_TRUE(Back.Closed);
    EXPECT_EQ(NuvReadNext(F).Name, "Three");
    // The read past the last record stops only the child process, so the parent can still close F.
    EXPECT_EXIT(NuvReadNext(F), testing::ExitedWithCode(100), "");
    NuvClose(F);
}

TEST_F(NuvFileTest, AFileSpelledInAnotherCaseIsTheSameFile) {
    NuvRecord P = NuvPlaceholder();
    WriteFileBytes(Dir / "QUORIX.dat", Bytes(P));
    BoardLock Lock(B);
    NuvFile F;
    NuvOpenCreating(Lock, F);
    EXPECT_EQ(NuvRecordCount(F), 1u);
    EXPECT_EQ(NuvReadNext(F).Name, "TEMP");
    NuvClose(F);
    // Had the open missed the other spelling, it would have made a second file under the usual
    // name.
    EXPECT_FALSE(PathExists(FilePath()));
}

TEST_F(NuvFileTest, MissingFileForTheRewriteStops) {
    BoardLock Lock(B);
    NuvFile F;
    EXPECT_EXIT(NuvOpenExisting(Lock, F), testing::ExitedWithCode(2), "");
}

TEST_F(NuvFileTest, EmptyExistingFileHoldsNoRecords) {
    WriteFileBytes(FilePath(), "");
    BoardLock Lock(B);
    NuvFile F;
    NuvOpenExisting(Lock, F);
    EXPECT_EQ(NuvRecordCount(F), 0u);
    EXPECT_EXIT(NuvReadNext(F), testing::ExitedWithCode(100), "");
    NuvClose(F);
}

TEST_F(NuvFileTest, FilesOfAShapeTheDoorNeverWritesStopBeforeAnyWrite) {
    struct Case {
        std::size_t Size;
        int Code;
    };
    // The first three sizes are not whole records and stop with 100. The last is whole, but 256
    // records are one more than the format holds, which is the range error 201.
    for (Case C : {Case{1, 100}, Case{NuvRecordSize - 1, 100}, Case{2 * NuvRecordSize + 5, 100},
                   Case{256 * NuvRecordSize, 201}}) {
        SCOPED_TRACE(C.Size);
        std::string Content(C.Size, 'q');
        WriteFileBytes(FilePath(), Content);
        // The block holds a full pass, write and commit included. The comparison of the content
        // after both opens proves that the stop came before the file was touched.
        EXPECT_EXIT(
            {
                BoardLock Lock(B);
                NuvFile F;
                NuvOpenCreating(Lock, F);
                WriteNamed(F, "X");
                Lock.Commit();
            },
            testing::ExitedWithCode(C.Code), "");
        EXPECT_EXIT(
            {
                BoardLock Lock(B);
                NuvFile F;
                NuvOpenExisting(Lock, F);
                WriteNamed(F, "X");
                Lock.Commit();
            },
            testing::ExitedWithCode(C.Code), "");
        EXPECT_EQ(ReadFileBytes(FilePath()), Content);
    }
}

TEST_F(NuvFileTest, A256thRecordIsNeverWritten) {
    NuvRecord Closed = NuvPlaceholder();
    std::string Full;
    for (std::uint32_t I = 0; I < NuvMaxRecords; ++I) {
        Full += Bytes(Closed);
    }
    WriteFileBytes(FilePath(), Full);
    {
        BoardLock Lock(B);
        NuvFile F;
        NuvOpenExisting(Lock, F);
        EXPECT_EQ(NuvRecordCount(F), 255u);
        // Record 255 may still be rewritten. That moves the position to 256, where the next write
        // must stop with 201 instead of appending.
        NuvSeek(F, 255);
        WriteNamed(F, "Last");
        EXPECT_EXIT(WriteNamed(F, "Over"), testing::ExitedWithCode(201), "");
        NuvClose(F);
        Lock.Commit();
    }
    EXPECT_EQ(ReadFileBytes(FilePath()).size(), Full.size());
}

} // namespace

namespace {

// Byte 37 holds a decision waiting for the sysop; a value the door does not
// know reads as none and stays as it was.
TEST(NuvRecord, TheDecisionWaitingForTheSysopIsByte37) {
    struct Case {
        std::uint8_t Byte;
        NuvWait Read;
    } Cases[] = {
        {0, NuvWait::None}, {1, NuvWait::VotedIn}, {2, NuvWait::VotedOut}, {0xAA, NuvWait::None}};
    for (const Case& C : Cases) {
        NuvRecord R = NuvNew();
        R.Image[37] = C.Byte;
        R.Image[38] = 0xBB;
        NuvRecord Read = NuvDecode(R.Image.data());
        EXPECT_EQ(Read.Waiting, C.Read) << int(C.Byte);
        // NuvCaseOf takes the raw image too, so it must agree with the full decoder on byte 37.
        EXPECT_EQ(NuvCaseOf(R.Image.data()).Waiting, C.Read) << int(C.Byte);
        NuvEncode(Read);
        EXPECT_EQ(Read.Image, R.Image) << int(C.Byte);
        Read.Waiting = NuvWait::VotedOut;
        NuvEncode(Read);
        EXPECT_EQ(Read.Image[37], 2);
        EXPECT_EQ(Read.Image[38], 0xBB);
        // Now a real change, as the byte holds 2, so 0 is written. The first encode kept 0xAA
        // because None was what it already read as.
        Read.Waiting = NuvWait::None;
        NuvEncode(Read);
        EXPECT_EQ(Read.Image[37], 0);
    }
}

} // namespace
