/*
 * Checks that the host's records are read and written at fixed byte offsets and that a rewrite
 * leaves the bytes it does not concern alone. The tests build images by hand with PutText and
 * PutBytes or fill them with BusyImage, then decode, encode and compare whole images, so a stray
 * write shows up as well as a misplaced field. The file tests do the same on disk in a temporary
 * directory, with the user and index files opened under a BoardLock. A stop ends the process with
 * its number as exit code, so those cases use EXPECT_EXIT, which runs the call in a child process.
 */
#include "store/host_records.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "store/record_bytes.h"
#include "tests/support/temp_dir.h"

namespace {

// Length is stored as given, not derived from Chars, so a test can plant a length byte that does
// not match the text. The terminating zero is not copied, and the bytes after the text keep their
// old values.
template <std::size_t N>
void PutText(std::array<std::uint8_t, N>& Image, std::size_t At, std::uint8_t Length,
             const char* Chars) {
    Image[At] = Length;
    std::memcpy(Image.data() + At + 1, Chars, std::strlen(Chars));
}

template <std::size_t N>
void PutBytes(std::array<std::uint8_t, N>& Image, std::size_t At,
              std::initializer_list<std::uint8_t> Bytes) {
    std::copy(Bytes.begin(), Bytes.end(), Image.begin() + At);
}

// Every byte non-zero and differing from its neighbours.
template <std::size_t N> std::array<std::uint8_t, N> BusyImage() {
    std::array<std::uint8_t, N> Image;
    for (std::size_t I = 0; I < N; ++I) {
        // The remainder is 0 to 254, so adding 1 gives 1 to 255: index 0 holds 1, index 1 holds 8
        // and index 37 holds 259 % 255 + 1 = 5. With no zero in the image, a byte cleared by
        // mistake shows up in a comparison.
        Image[I] = static_cast<std::uint8_t>(I * 7 % 255 + 1);
    }
    return Image;
}

std::string AsBytes(const std::uint8_t* Data, std::size_t Size) {
    // The explicit size keeps zero bytes inside the data from ending the string early.
    return std::string(reinterpret_cast<const char*>(Data), Size);
}

TEST(RecordBytes, IntegersAreLittleEndian) {
    // The top byte has its high bit set, so the signed reads must come out negative while the
    // unsigned ones keep the same bits.
    std::uint8_t B[4] = {0x78, 0x56, 0x34, 0x92};
    EXPECT_EQ(RecordGetU16(B), 0x5678);
    EXPECT_EQ(RecordGetI16(B + 2), static_cast<std::int16_t>(0x9234));
    EXPECT_EQ(RecordGetU32(B), 0x92345678u);
    EXPECT_EQ(RecordGetI32(B), static_cast<std::int32_t>(0x92345678u));
    std::uint8_t Out[4] = {};
    RecordPutI32(Out, -2);
    EXPECT_EQ(std::vector<std::uint8_t>(Out, Out + 4),
              (std::vector<std::uint8_t>{0xFE, 0xFF, 0xFF, 0xFF}));
    RecordPutU16(Out, 0xABCD);
    EXPECT_EQ(Out[0], 0xCD);
    EXPECT_EQ(Out[1], 0xAB);
}

TEST(RecordBytes, StringsKeepTheirFieldAndTheBytesBeyondTheLength) {
    // The field is a length byte and 8 characters, bytes 0 to 8. The 'i' in byte 9 lies outside it
    // and serves as a guard against a write that runs over.
    std::uint8_t Field[10] = {200, 'a', 'b', 'c', 'd', 'e', 'f', 'g', 'h', 'i'};
    EXPECT_EQ(RecordGetString(Field, 8), "abcdefgh"); // length byte taken as 8
    RecordUpdateString(Field, 8, "abcdefgh");         // unchanged: nothing written
    EXPECT_EQ(Field[0], 200);
    RecordUpdateString(Field, 8, "XY");
    // Only the length byte and two characters change; the old "cdefgh" stays behind the new text,
    // and so does the guard.
    EXPECT_EQ(AsBytes(Field, 10), AsBytes((const std::uint8_t*)"\x02XYcdefghi", 10));
    RecordPutString(Field, 8, "0123456789"); // cut to the field
    EXPECT_EQ(Field[0], 8);
    EXPECT_EQ(Field[9], 'i');
}

TEST(RecordBytes, BooleanBytesChangeOnlyWhenTheFlagDoes) {
    // 7 is a true value other than 1. It survives an update to true, but once the flag has gone to
    // false the next true is stored as 1.
    std::uint8_t B = 7;
    EXPECT_TRUE(RecordGetBool(&B));
    RecordUpdateBool(&B, true);
    EXPECT_EQ(B, 7);
    RecordUpdateBool(&B, false);
    EXPECT_EQ(B, 0);
    RecordUpdateBool(&B, true);
    EXPECT_EQ(B, 1);
}

// A USERS.DAT record built by hand at the offsets the host uses.
std::array<std::uint8_t, HostUserSize> HandUser() {
    std::array<std::uint8_t, HostUserSize> I{};
    PutText(I, 0, 8, "Jane Doe");
    PutText(I, 352, 5, "ABCDE");
    PutBytes(I, 370, {0x11, 0x22, 0x33});
    PutBytes(I, 373, {0x02, 0x80});
    PutBytes(I, 375, {0x01, 0x02, 0x04, 0x08});
    PutBytes(I, 421, {0xFE, 0xFF});
    PutBytes(I, 451, {10, 11});
    PutBytes(I, 1551, {0x78, 0x56, 0x34, 0x12});
    PutBytes(I, 1559, {0xFF, 0xFF, 0xFF, 0xFF});
    return I;
}

TEST(HostUserRecord, FieldsSitAtTheirOffsets) {
    auto Hand = HandUser();
    HostUserRecord R = HostUserDecode(Hand.data());
    EXPECT_EQ(R.Name, "Jane Doe");
    EXPECT_EQ(R.Text8, "ABCDE");
    EXPECT_EQ(R.OptionSet, (HostOptionSet{0x11, 0x22, 0x33}));
    EXPECT_EQ(R.StatusSet, 0x8002);
    EXPECT_EQ(R.LetterSet, (HostLetterSet{0x01, 0x02, 0x04, 0x08}));
    EXPECT_EQ(R.ShortTotal, -2);
    EXPECT_EQ(R.SecurityLevel, 10);
    EXPECT_EQ(R.SecondLevel, 11);
    EXPECT_EQ(R.LongTotal, 0x12345678);
    EXPECT_EQ(R.LongValue, -1);

    // The same fields set on a zeroed record give the same bytes.
    HostUserRecord Built = HostUserNew();
    Built.Name = R.Name;
    Built.Text8 = R.Text8;
    Built.OptionSet = R.OptionSet;
    Built.StatusSet = R.StatusSet;
    Built.LetterSet = R.LetterSet;
    Built.ShortTotal = R.ShortTotal;
    Built.SecurityLevel = R.SecurityLevel;
    Built.SecondLevel = R.SecondLevel;
    Built.LongTotal = R.LongTotal;
    Built.LongValue = R.LongValue;
    // Built starts from zeros, so comparing its whole image with Hand also proves that encoding
    // puts nothing outside the named fields.
    HostUserEncode(Built);
    EXPECT_EQ(Built.Image, Hand);
}

TEST(HostUserRecord, UnchangedRecordKeepsEveryByte) {
    auto Busy = BusyImage<HostUserSize>();
    // Text8 has an oversized length byte as well: offset 352 holds 2464 % 255 + 1 = 170. Both
    // strings read cut to their field, and since they still equal what the image reads as,
    // encoding must leave 200 and 170 in place.
    Busy[0] = 200; // a name length beyond the field
    HostUserRecord R = HostUserDecode(Busy.data());
    EXPECT_EQ(R.Name.size(), HostNameMax);
    HostUserEncode(R);
    EXPECT_EQ(R.Image, Busy);

    // A changed field rewrites only its own bytes.
    R.SecurityLevel = 1;
    R.Name = "Bob";
    HostUserEncode(R);
    auto Expected = Busy;
    Expected[451] = 1;
    // The new name replaces the length byte and three characters; the rest of the old name stays
    // in the field.
    PutText(Expected, 0, 3, "Bob");
    EXPECT_EQ(R.Image, Expected);
}

TEST(HostIndexRecord, FieldsSitAtTheirOffsetsAndAnUnchangedEntryKeepsEveryByte) {
    auto Busy = BusyImage<HostIndexSize>();
    PutBytes(Busy, 0, {3, 'B', 'O', 'B'});
    // From offset 37 on these are Number 0x1234, Left -1, Right 0x8005, RealName 1 and Deleted 0,
    // with the low byte of each integer first.
    PutBytes(Busy, 37, {0x34, 0x12, 0xFF, 0xFF, 0x05, 0x80, 1, 0});
    HostIndexRecord R = HostIndexDecode(Busy.data());
    EXPECT_EQ(R.Name, "BOB");
    EXPECT_EQ(R.Number, 0x1234);
    EXPECT_EQ(R.Left, HostIndexNone);
    EXPECT_EQ(R.Right, -32763); // 0x8005, signed
    EXPECT_TRUE(R.RealName);
    EXPECT_FALSE(R.Deleted);
    HostIndexEncode(R);
    EXPECT_EQ(R.Image, Busy);

    // A changed field rewrites only its own bytes.
    R.Right = 7;
    R.Deleted = true;
    HostIndexEncode(R);
    auto Expected = Busy;
    PutBytes(Expected, 41, {7, 0});
    Expected[44] = 1;
    EXPECT_EQ(R.Image, Expected);

    HostIndexRecord New = HostIndexNew();
    std::array<std::uint8_t, HostIndexSize> Fresh{};
    // The links of a new entry are -1 and not 0, because 0 is a valid entry number, that of the
    // tree's root.
    PutBytes(Fresh, 39, {0xFF, 0xFF, 0xFF, 0xFF});
    EXPECT_EQ(New.Image, Fresh);
}

TEST(HostIndexRecord, AnEntryBelongsToTheUserOfItsNumber) {
    HostIndexRecord R = HostIndexNew();
    struct Case {
        std::int16_t Number;
        std::uint32_t User;
        bool Is;
    };
    // The last three cases catch a comparison at the wrong width: -1 extended to 32 bits would
    // equal 0xFFFFFFFF, -1 taken as unsigned 16 bits would equal 65535, and 65536 cut to 16 bits
    // would equal 0.
    for (Case C : {Case{0, 0, true}, Case{5, 5, true}, Case{5, 4, false}, Case{32767, 32767, true},
                   Case{-1, 0xFFFFFFFFu, false}, Case{-1, 65535, false}, Case{0, 65536, false}}) {
        R.Number = C.Number;
        EXPECT_EQ(HostIndexIsOf(R, C.User), C.Is) << C.Number << " " << C.User;
    }
}

TEST(HostIndexRecord, AnIndexOfAnotherLayoutIsToldApart) {
    // Three sound entries: names of 0 and 36 characters, every flag 0 or 1.
    std::string Sound(3 * HostIndexSize, '\0');
    Sound[HostIndexSize] = 36;
    Sound[HostIndexSize + 43] = 1;
    Sound[2 * HostIndexSize + 44] = 1;
    struct Case {
        const char* What;
        std::size_t At; // byte changed, or the size to cut to when Value < 0
        int Value;
        const char* Why;
    };
    // Offsets count entries from 0, but the expected texts count them from 1, so a change at 2 x
    // 45 = 90 is reported in entry 3. An empty index is accepted, as 0 is a whole number of
    // entries.
    const Case Cases[] = {
        {"sound", 0, 0, ""},
        {"Number, Left and Right take any value", HostIndexSize + 37, 0xFF, ""},
        {"empty", 0, -1, ""},
        {"one byte short", 3 * HostIndexSize - 1, -1, "is not a whole number of 45-byte entries"},
        {"one byte long", 3 * HostIndexSize + 1, -1, "is not a whole number of 45-byte entries"},
        {"name length 37", 2 * HostIndexSize, 37, "has a name length of 37 in entry 3"},
        {"name length 255", 0, 255, "has a name length of 255 in entry 1"},
        {"RealName 2", HostIndexSize + 43, 2, "has a RealName byte of 2 in entry 2"},
        {"Deleted 2", 44, 2, "has a Deleted byte of 2 in entry 1"},
        {"Deleted 255", 2 * HostIndexSize + 44, 255, "has a Deleted byte of 255 in entry 3"},
    };
    for (const Case& C : Cases) {
        std::string Bytes = Sound;
        if (C.Value < 0) {
            // Resizing also lengthens: the "one byte long" case goes from 135 to 136 bytes, the
            // added byte being zero.
            Bytes.resize(C.At);
        } else {
            Bytes[C.At] = static_cast<char>(C.Value);
        }
        EXPECT_EQ(HostIndexFault(reinterpret_cast<const std::uint8_t*>(Bytes.data()), Bytes.size()),
                  C.Why)
            << C.What;
    }
}

TEST(ValidationProfile, EntryForALetterSitsAtItsOffset) {
    struct Case {
        char Letter;
        std::size_t Offset;
    };
    // The offsets are written out rather than computed by the formula under test. For 'A', code
    // 65, it gives 3456 + 55 x 65 = 7031; each further letter adds 55.
    for (Case C : {Case{'A', 7031}, Case{'B', 7086}, Case{'Z', 8406}}) {
        SCOPED_TRACE(C.Letter);
        HostSystemRecord Hand = HostSystemNew();
        std::size_t E = C.Offset;
        PutBytes(Hand.Image, E + 26, {30, 31});
        PutBytes(Hand.Image, E + 28, {0x02, 0, 0, 0x80});
        PutBytes(Hand.Image, E + 32, {0x81, 0x42, 0x24});
        PutBytes(Hand.Image, E + 35, {0x00, 0x80});             // -32768
        PutBytes(Hand.Image, E + 37, {0xFF, 0xFF, 0xFF, 0x7F}); // 2147483647
        PutBytes(Hand.Image, E + 41, {0xFF, 0xFF});             // 65535, not -1
        PutBytes(Hand.Image, E + 44, {1});                      // soft AR
        PutBytes(Hand.Image, E + 45, {1});
        PutText(Hand.Image, E + 46, 8, "NEWTEXT8");

        ValidationProfile P = HostProfileOf(Hand, C.Letter);
        EXPECT_EQ(P.NewLevel, 30);
        EXPECT_EQ(P.NewSecondLevel, 31);
        EXPECT_EQ(P.NewLetterSet, (HostLetterSet{0x02, 0, 0, 0x80}));
        EXPECT_EQ(P.NewOptionSet, (HostOptionSet{0x81, 0x42, 0x24}));
        EXPECT_EQ(P.ShortAddend, -32768);
        EXPECT_EQ(P.LongAddend, 2147483647);
        EXPECT_EQ(P.LongSetting, 65535);
        EXPECT_TRUE(P.SoftLetters);
        EXPECT_TRUE(P.MergeOptions);
        EXPECT_EQ(P.NewText8, "NEWTEXT8");

        HostSystemRecord Built = HostSystemNew();
        HostProfilePut(Built, C.Letter, P);
        EXPECT_EQ(Built.Image, Hand.Image);
    }
}

TEST(ValidationProfile, AnyNonZeroMergeByteIsTrueAndUnreadBytesStay) {
    HostSystemRecord R;
    R.Image = BusyImage<HostSystemSize>();
    // The flag bytes 3 and 7 and the length byte 9 are values the encoder would not produce
    // itself. They must still be there after HostProfilePut, since neither the truth of the flags
    // nor the text as read has changed.
    R.Image[7031 + 44] = 3;
    R.Image[7031 + 45] = 7;
    R.Image[7031 + 46] = 9; // NewText8 longer than its field
    ValidationProfile P = HostProfileOf(R, 'A');
    EXPECT_TRUE(P.SoftLetters);
    EXPECT_TRUE(P.MergeOptions);
    EXPECT_EQ(P.NewText8.size(), 8u);
    auto Before = R.Image;
    HostProfilePut(R, 'A', P);
    EXPECT_EQ(R.Image, Before);
}

TEST(ValidationProfile, LetterOutsideAToZIsTheRangeStop) {
    HostSystemRecord R = HostSystemNew();
    // Code 97 would give offset 3456 + 55 x 97 = 8791, which still lies inside the record, so only
    // a check of the letter itself can stop this call.
    EXPECT_EXIT(HostProfileOf(R, 'a'), testing::ExitedWithCode(201), "");
    EXPECT_EXIT(HostProfileOf(R, static_cast<char>(0xFF)), testing::ExitedWithCode(201), "");
}

TEST(HostStringRecord, PromptsAtTheirOffsets) {
    HostStringRecord R = HostStringNew();
    PutText(R.Image, 730, 14, "|14Press a key");
    PutText(R.Image, 4085, 9, "Continue?");
    EXPECT_EQ(HostStringPausePrompt(R), "|14Press a key");
    EXPECT_EQ(HostStringContinuePrompt(R), "Continue?");

    // The question's field runs to the end of the record: 80 characters.
    std::fill(R.Image.begin() + 4086, R.Image.end(), 'x');
    // The length byte at 4085 is followed by 4166 - 4086 = 80 bytes, so a length of 255 must be
    // read as 80 to stay inside the record.
    R.Image[4085] = 255;
    EXPECT_EQ(HostStringContinuePrompt(R), std::string(80, 'x'));

    HostStringRecord Built = HostStringNew();
    HostStringSetPausePrompt(Built, "|14Press a key");
    HostStringSetContinuePrompt(Built, std::string(100, 'y'));
    EXPECT_EQ(Built.Image[730], 14);
    EXPECT_EQ(Built.Image[4085], 80);
    EXPECT_EQ(Built.Image.back(), 'y');
}

TEST(HostFiles, StringAndSystemFilesReadTheirFirstRecord) {
    TempDir Dir;
    HostStringRecord S = HostStringNew();
    HostStringSetPausePrompt(S, "Pause");
    HostWriteStringFile(Dir / "STRING.DAT", S);
    // A second record and trailing bytes are never looked at.
    WriteFileBytes(Dir / "STRING.DAT",
                   ReadFileBytes(Dir / "STRING.DAT") + std::string(HostStringSize + 3, 'z'));
    // The file is asked for in lower case though it was written in upper case, so the lookup has
    // to ignore case.
    EXPECT_EQ(HostStringPausePrompt(HostReadStringFile(Dir / "string.dat")), "Pause");

    HostSystemRecord Sys;
    Sys.Image = BusyImage<HostSystemSize>();
    HostWriteSystemFile(Dir / "RENEGADE.DAT", Sys);
    EXPECT_EQ(HostReadSystemFile(Dir / "RENEGADE.DAT").Image, Sys.Image);
}

TEST(HostFiles, ShortOrMissingFilesStop) {
    TempDir Dir;
    // One byte short of a record is the closest size that must stop with 100; a missing file gives
    // DOS error 2 instead.
    WriteFileBytes(Dir / "STRING.DAT", std::string(HostStringSize - 1, 'a'));
    WriteFileBytes(Dir / "RENEGADE.DAT", std::string(HostSystemSize - 1, 'a'));
    EXPECT_EXIT(HostReadStringFile(Dir / "STRING.DAT"), testing::ExitedWithCode(100), "");
    EXPECT_EXIT(HostReadSystemFile(Dir / "RENEGADE.DAT"), testing::ExitedWithCode(100), "");
    EXPECT_EXIT(HostReadStringFile(Dir / "NONE.DAT"), testing::ExitedWithCode(2), "");
}

TEST(HostFiles, UserAndIndexRecordsAreRewrittenInPlace) {
    TempDir Dir;
    std::string Users;
    for (int N = 0; N < 3; ++N) {
        auto Busy = BusyImage<HostUserSize>();
        // The text is a temporary that lives until the end of this statement, long enough for
        // PutText to copy it. The length 5 fits "User" and a single digit.
        PutText(Busy, 0, 5, ("User" + std::to_string(N)).c_str());
        Users += AsBytes(Busy.data(), HostUserSize);
    }
    WriteFileBytes(Dir / "USERS.DAT", Users);
    const Board B = BoardOf({.DataDir = Dir.Path(), .HostDataDir = Dir.Path()});

    HostUserRecord R;
    {
        BoardLock Lock(B);
        BoardFile File = BoardOpen(Lock, Dir / "USERS.DAT", FileMode::ReadWrite);
        R = HostReadUser(File, 1);
        EXPECT_EQ(R.Name, "User1");
        R.SecurityLevel = 1;
        R.StatusSet |= HostStatusDeleted;
        HostWriteUser(File, 1, R);
        BoardClose(File);
        Lock.Commit();
    }

    std::string After = ReadFileBytes(Dir / "USERS.DAT");
    std::string Expected = Users;
    // Record 1 starts at byte 1567. Comparing the whole file shows that records 0 and 2 were not
    // touched.
    Expected[HostUserSize + 451] = 1;
    Expected[HostUserSize + 373] = static_cast<char>(R.StatusSet & 0xFF);
    EXPECT_EQ(After, Expected);

    // With 0x11 as filler both flags of an entry read as true. Entry 1 gets a real name and a
    // cleared Deleted byte; its RealName stays 0x11 through the rewrite because its truth does not
    // change.
    std::string Index(3 * HostIndexSize, '\x11');
    Index[HostIndexSize] = 2;
    Index[HostIndexSize + 1] = 'A';
    Index[HostIndexSize + 2] = 'L';
    Index[HostIndexSize + 44] = 0;
    WriteFileBytes(Dir / "USERS.IDX", Index);
    {
        BoardLock Lock(B);
        BoardFile File = BoardOpen(Lock, Dir / "USERS.IDX", FileMode::ReadWrite);
        HostIndexRecord I = HostReadIndex(File, 1);
        EXPECT_EQ(I.Name, "AL");
        EXPECT_FALSE(I.Deleted);
        I.Left = 2;
        HostWriteIndex(File, 1, I);
        HostWriteIndexDeleted(File, 1);
        HostWriteIndexDeleted(File, 2);
        BoardClose(File);
        Lock.Commit();
    }
    Index[HostIndexSize + 39] = 2;
    Index[HostIndexSize + 40] = 0;
    Index[HostIndexSize + 44] = 1;
    // Entry 2 held 0x11, which already counts as true, yet HostWriteIndexDeleted stores exactly 1
    // without looking at the old value.
    Index[2 * HostIndexSize + 44] = 1;
    EXPECT_EQ(ReadFileBytes(Dir / "USERS.IDX"), Index);
}

TEST(HostFiles, ReadingPastTheLastUserStops) {
    TempDir Dir;
    // One whole record and 10 bytes of a second: record 0 can be read, while record 1 is
    // incomplete and counts as past the end.
    WriteFileBytes(Dir / "USERS.DAT", std::string(HostUserSize + 10, 'a'));
    const Board B = BoardOf({.DataDir = Dir.Path(), .HostDataDir = Dir.Path()});
    BoardLock Lock(B);
    BoardFile File = BoardOpen(Lock, Dir / "USERS.DAT", FileMode::ReadOnly);
    HostReadUser(File, 0);
    EXPECT_EXIT(HostReadUser(File, 1), testing::ExitedWithCode(100), "");
    BoardClose(File);
}

} // namespace
