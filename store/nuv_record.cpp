/*
 * Translates NUV records between their fixed byte image and named fields, and moves whole records
 * between memory and the board's file. An open sets the position to 1, and reads and writes work
 * from that position and advance it. Reading hands raw bytes to the decoder, which keeps a full
 * copy of them; writing overlays the fields on that copy and sends the whole image out. The record
 * count is worked out from the file's size at each request, so it is never stale after an append.
 */
#include "store/nuv_record.h"

#include <algorithm>

#include "platform/os/run_error.h"
#include "store/record_bytes.h"

namespace {

// A string field takes one byte more than its maximum length: the name fills bytes 0 to 36, so the
// next field starts at 37.
constexpr std::size_t OffName = 0;
constexpr std::size_t OffWaiting = 37;
constexpr std::size_t OffAppliedTime = 39;
constexpr std::size_t OffAppliedDate = 48;
constexpr std::size_t OffInfoFileName = 57;
constexpr std::size_t OffYesVotes = 70;
constexpr std::size_t OffNoVotes = 71;
constexpr std::size_t OffAbstainVotes = 72;
constexpr std::size_t OffComments = 73;
constexpr std::size_t CommentStride = NuvCommentMax + 1;
constexpr std::size_t OffVoters = 2633;
constexpr std::size_t VoterStride = NuvVoterMax + 1;
constexpr std::size_t OffClosed = 4683;
constexpr std::size_t OffNuked = 4684;
constexpr std::size_t OffValidated = 4685;

// These tie the written offsets to the slot counts and lengths: 73 + 256 x 10 = 2633 and 2633 + 41
// x 50 = 4683. Changing a count or a length alone stops the build instead of shifting fields in
// existing files.
static_assert(OffComments + CommentStride * NuvCommentCount == OffVoters);
static_assert(OffVoters + VoterStride * NuvVoterCount == OffClosed);
static_assert(OffValidated + 1 == NuvRecordSize);

NuvWait WaitingOf(std::uint8_t Byte) {
    switch (Byte) {
    case static_cast<std::uint8_t>(NuvWait::VotedIn):
        return NuvWait::VotedIn;
    case static_cast<std::uint8_t>(NuvWait::VotedOut):
        return NuvWait::VotedOut;
    default:
        return NuvWait::None;
    }
}

std::size_t CommentOffset(int I) {
    return OffComments + CommentStride * (I - 1);
}
std::size_t VoterOffset(int I) {
    return OffVoters + VoterStride * (I - 1);
}

// The system writes only whole records and never more than 255 of them; a
// file of another shape was made by something else and is refused before
// the door reads or writes any of it.
const std::string& PathOf(const NuvFile& File) {
    return File.File.File.Path;
}

// A size of 9372 bytes gives 2 records, and an empty file gives 0. The count stays 64 bits wide
// until it has passed the limit, so the final cast loses nothing.
std::uint32_t CheckedCount(const NuvFile& File) {
    std::uint64_t Size = BoardFileSize(File.File);
    if (Size % NuvRecordSize != 0) {
        RunError(DosReadFault, "NUV file " + PathOf(File) + " ends inside a record");
    }
    std::uint64_t Count = Size / NuvRecordSize;
    if (Count > NuvMaxRecords) {
        RunError(DosRangeError, "NUV file " + PathOf(File) + " holds more than 255 records");
    }
    return static_cast<std::uint32_t>(Count);
}

} // namespace

// The fields are read from the copy in Image, which NuvEncode later needs as its base. Bytes must
// hold a full record.
NuvRecord NuvDecode(const std::uint8_t* Bytes) {
    NuvRecord R;
    std::copy_n(Bytes, NuvRecordSize, R.Image.begin());
    const std::uint8_t* I = R.Image.data();
    R.Name = RecordGetString(I + OffName, NuvNameMax);
    R.Waiting = WaitingOf(I[OffWaiting]);
    R.AppliedTime = RecordGetString(I + OffAppliedTime, NuvTimeMax);
    R.AppliedDate = RecordGetString(I + OffAppliedDate, NuvDateMax);
    R.InfoFileName = RecordGetString(I + OffInfoFileName, NuvInfoFileMax);
    R.YesVotes = I[OffYesVotes];
    R.NoVotes = I[OffNoVotes];
    R.AbstainVotes = I[OffAbstainVotes];
    for (int C = 1; C <= NuvCommentCount; ++C) {
        R.Comments[C] = RecordGetString(I + CommentOffset(C), NuvCommentMax);
    }
    for (int V = 1; V <= NuvVoterCount; ++V) {
        R.Voters[V] = RecordGetString(I + VoterOffset(V), NuvVoterMax);
    }
    R.Closed = RecordGetBool(I + OffClosed);
    R.Nuked = RecordGetBool(I + OffNuked);
    R.Validated = RecordGetBool(I + OffValidated);
    return R;
}

NuvCase NuvCaseOf(const std::uint8_t* Bytes) {
    NuvCase C;
    C.Name = RecordGetString(Bytes + OffName, NuvNameMax);
    C.InfoFileName = RecordGetString(Bytes + OffInfoFileName, NuvInfoFileMax);
    C.Closed = RecordGetBool(Bytes + OffClosed);
    C.Nuked = RecordGetBool(Bytes + OffNuked);
    C.Validated = RecordGetBool(Bytes + OffValidated);
    C.Waiting = WaitingOf(Bytes[OffWaiting]);
    // The sum is an int, so three full counters give 765 rather than wrapping at 256.
    C.Votes = Bytes[OffYesVotes] + Bytes[OffNoVotes] + Bytes[OffAbstainVotes];
    for (int V = 0; V < NuvVoterCount; ++V) {
        // A voter entry is in use when its first byte is not zero; the comparison adds 1 or 0. V
        // counts from 0 here, unlike in VoterOffset.
        C.VotersUsed += Bytes[OffVoters + static_cast<std::size_t>(V) * (NuvVoterMax + 1)] != 0;
    }
    return C;
}

bool NuvPutCaseFlags(std::uint8_t* Bytes, const NuvCase& Case) {
    // Compared before the updates below, which would wipe out the difference. The comparison is
    // between truth values, so a flag byte of 7 against true is no change.
    bool Changed = RecordGetBool(Bytes + OffClosed) != Case.Closed ||
                   RecordGetBool(Bytes + OffNuked) != Case.Nuked ||
                   RecordGetBool(Bytes + OffValidated) != Case.Validated;
    RecordUpdateBool(Bytes + OffClosed, Case.Closed);
    RecordUpdateBool(Bytes + OffNuked, Case.Nuked);
    RecordUpdateBool(Bytes + OffValidated, Case.Validated);
    return Changed;
}

// Changes to the fields reach Image only here, so a record edited after encoding must be encoded
// again before its bytes are written.
void NuvEncode(NuvRecord& R) {
    std::uint8_t* I = R.Image.data();
    RecordUpdateString(I + OffName, NuvNameMax, R.Name);
    // Compares meanings, not bytes: an unknown byte 9 decodes as None and stays 9 while Waiting is
    // None. An unconditional store would turn it into 0.
    if (WaitingOf(I[OffWaiting]) != R.Waiting) {
        I[OffWaiting] = static_cast<std::uint8_t>(R.Waiting);
    }
    RecordUpdateString(I + OffAppliedTime, NuvTimeMax, R.AppliedTime);
    RecordUpdateString(I + OffAppliedDate, NuvDateMax, R.AppliedDate);
    RecordUpdateString(I + OffInfoFileName, NuvInfoFileMax, R.InfoFileName);
    I[OffYesVotes] = R.YesVotes;
    I[OffNoVotes] = R.NoVotes;
    I[OffAbstainVotes] = R.AbstainVotes;
    for (int C = 1; C <= NuvCommentCount; ++C) {
        RecordUpdateString(I + CommentOffset(C), NuvCommentMax, R.Comments[C]);
    }
    for (int V = 1; V <= NuvVoterCount; ++V) {
        RecordUpdateString(I + VoterOffset(V), NuvVoterMax, R.Voters[V]);
    }
    RecordUpdateBool(I + OffClosed, R.Closed);
    RecordUpdateBool(I + OffNuked, R.Nuked);
    RecordUpdateBool(I + OffValidated, R.Validated);
}

NuvRecord NuvNew() {
    return NuvRecord{};
}

NuvRecord NuvPlaceholder() {
    NuvRecord R;
    R.Name = "TEMP";
    R.Closed = true;
    // Encoded here so that Image can be written out directly, without a further NuvEncode.
    NuvEncode(R);
    return R;
}

bool NuvFileExists(const Board& Board) {
    return FileIsRegular(Board.NuvFile);
}

void NuvCreateWithPlaceholder(const Board& Board) {
    NuvRecord Placeholder = NuvPlaceholder();
    NuvCreateHolding(Board, Placeholder);
}

void NuvCreateHolding(const Board& Board, NuvRecord& Record) {
    NuvEncode(Record);
    FileCreateWhole(Board.NuvFile, Board.NuvNewFile, Record.Image.data(), NuvRecordSize);
}

void NuvCreate(BoardLock& Lock, NuvFile& File) {
    File.File = BoardCreate(Lock, Lock.Files().NuvFile);
    // The group's writes to it rely on its name.
    FileSyncDirectoryOf(Lock.Files().NuvFile);
    File.Position = 1;
}

void NuvOpenCreating(BoardLock& Lock, NuvFile& File) {
    if (!NuvFileExists(Lock.Files())) {
        NuvCreate(Lock, File);
        return;
    }
    NuvOpenExisting(Lock, File);
}

void NuvOpenExisting(BoardLock& Lock, NuvFile& File) {
    File.File = BoardOpen(Lock, Lock.Files().NuvFile, FileMode::ReadWrite);
    File.Position = 1;
    // Called only for its stops; the count itself is not needed.
    CheckedCount(File);
}

std::uint32_t NuvRecordCount(const NuvFile& File) {
    return CheckedCount(File);
}

void NuvReadBytes(NuvFile& File, std::uint8_t* Bytes, std::uint32_t Count) {
    // Widened before multiplying, so the offset is computed in 64 bits: position 3 reads from 2 x
    // 4686 = 9372. The position must be at least 1, or the subtraction wraps.
    BoardReadAt(File.File, static_cast<std::uint64_t>(File.Position - 1) * NuvRecordSize, Bytes,
                std::size_t{Count} * NuvRecordSize);
    File.Position += Count;
}

NuvRecord NuvReadNext(NuvFile& File) {
    std::array<std::uint8_t, NuvRecordSize> Bytes;
    NuvReadBytes(File, Bytes.data());
    return NuvDecode(Bytes.data());
}

bool NuvReadAt(NuvFile& File, std::uint32_t Number, NuvRecord& Record) {
    // A Number of 0 passes this test and meets the stop in NuvSeek. When the result is false, the
    // position has not moved.
    if (Number > NuvRecordCount(File)) {
        return false;
    }
    NuvSeek(File, Number);
    Record = NuvReadNext(File);
    return true;
}

void NuvSeek(NuvFile& File, std::uint32_t K) {
    if (K == 0) {
        RunError(DosRangeError, "NUV file " + PathOf(File) + ": no record 0");
    }
    // A position past the last record is accepted, since an append needs record count + 1.
    File.Position = K;
}

void NuvWrite(NuvFile& File, NuvRecord& Record) {
    NuvEncode(Record);
    NuvWriteBytes(File, Record.Image.data());
}

void NuvWriteBytes(NuvFile& File, const std::uint8_t* Bytes, std::uint32_t Count) {
    // The passes count records in one byte; a 256th record would be lost to
    // them, so the file is never made that long.
    if (Count > 0 && File.Position + Count - 1 > NuvMaxRecords) {
        RunError(DosRangeError, "NUV file " + PathOf(File) + " cannot take a 256th record");
    }
    std::uint64_t Offset = static_cast<std::uint64_t>(File.Position - 1) * NuvRecordSize;
    std::size_t Size = std::size_t{Count} * NuvRecordSize;
    BoardWriteAt(File.File, Offset, Bytes, Size);
    File.Position += Count;
}

void NuvClose(NuvFile& File) {
    BoardClose(File.File);
}

std::vector<NuvRecord> NuvReadRest(NuvFile& File) {
    std::vector<NuvRecord> Records;
    std::uint32_t Count = NuvRecordCount(File);
    // Also covers an empty file, where position 1 is past count 0. Without this return the
    // unsigned subtraction below could wrap.
    if (File.Position > Count) {
        return Records;
    }
    // One read for all of them: this runs under the node lock.
    const std::uint32_t Rest = Count - File.Position + 1;
    std::vector<std::uint8_t> Bytes(std::size_t{Rest} * NuvRecordSize);
    NuvReadBytes(File, Bytes.data(), Rest);
    Records.reserve(Rest);
    for (std::uint32_t I = 0; I < Rest; ++I) {
        Records.push_back(NuvDecode(Bytes.data() + std::size_t{I} * NuvRecordSize));
    }
    return Records;
}

bool NuvOpenForReading(BoardLock& Lock, NuvFile& File) {
    if (!NuvFileExists(Lock.Files())) {
        // File is left untouched here, so the caller must not use it as an open file.
        return false;
    }
    File.File = BoardOpen(Lock, Lock.Files().NuvFile, FileMode::ReadOnly);
    File.Position = 1;
    CheckedCount(File);
    return true;
}
