#pragma once
// The NUV file quorix.DAT in DataDir: a flat file of 4686-byte applicant
// records, no header, record k (counted from 1) at (k - 1) x 4686. Each record
// keeps its whole byte image, so the reserved byte 38, a byte 37 the door
// does not know and the characters beyond each string's length survive a
// rewrite.
#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/os/files.h"
#include "store/board_lock.h"
#include "term/comment_text.h"

inline constexpr std::size_t NuvRecordSize = 4686;
inline constexpr std::uint32_t NuvMaxRecords = 255;
inline constexpr int NuvCommentCount = CommentSlots;
inline constexpr int NuvVoterCount = 50;
inline constexpr std::size_t NuvNameMax = 36;
inline constexpr std::size_t NuvTimeMax = 8;
inline constexpr std::size_t NuvDateMax = 8;
inline constexpr std::size_t NuvInfoFileMax = 12;
inline constexpr std::size_t NuvCommentMax = 255;
inline constexpr std::size_t NuvVoterMax = 40;
// The file's name as the door creates it in DataDir.
inline constexpr const char* NuvFileName = "quorix.DAT";
// The name in DataDir under which a new NUV file is written before it takes
// its own name.
inline constexpr const char* NuvNewFileName = "QUORIX.NEW";

// A decision the votes reached on a board where the sysop decides (byte 37,
// zero in every record the door wrote before): the case takes no more
// votes until his command. The layout is the same, so a board can go back
// to the votes deciding; its waiting cases wait for him there too.
enum class NuvWait : std::uint8_t {
    None = 0,
    VotedIn = 1,  // "voted in, waiting for the sysop"
    VotedOut = 2, // "voted out, waiting for the sysop"
};

struct NuvRecord {
    std::array<std::uint8_t, NuvRecordSize> Image{};
    std::string Name{};              // offset 0, string[36]
    NuvWait Waiting = NuvWait::None; // 37; a byte the door does not know reads as None
    std::string AppliedTime{};       // offset 39, string[8], e.g. 9:05pm
    std::string AppliedDate{};       // offset 48, string[8], e.g. 7/4
    std::string InfoFileName{};      // offset 57, string[12]
    std::uint8_t YesVotes = 0;       // 70
    std::uint8_t NoVotes = 0;        // 71
    std::uint8_t AbstainVotes = 0;   // 72
    // Entries 1..10 (entry 0 unused): string[255] at 73 + 256 x (i - 1). An
    // empty entry is a free slot.
    CommentList Comments{};
    // Entries 1..50 (entry 0 unused): string[40] at 2633 + 41 x (i - 1).
    std::array<std::string, NuvVoterCount + 1> Voters{};
    bool Closed = false;    // 4683
    bool Nuked = false;     // 4684
    bool Validated = false; // 4685
};

// The fields of an applicant's case that the maintenance pass works on, read
// off a record's bytes without decoding the rest of it.
struct NuvCase {
    std::string Name{};
    std::string InfoFileName{};
    bool Closed = false;
    bool Nuked = false;
    bool Validated = false;
    NuvWait Waiting = NuvWait::None;
    // YesVotes + NoVotes + AbstainVotes, and the voter entries in use.
    int Votes = 0;
    int VotersUsed = 0;
};
NuvCase NuvCaseOf(const std::uint8_t* Bytes);
// Writes the three flags of Case onto the record's bytes as NuvEncode writes
// them (only a flag that changed, as 1 or 0); every other byte stays. True
// when a byte changed.
bool NuvPutCaseFlags(std::uint8_t* Bytes, const NuvCase& Case);

// Decoding takes NuvRecordSize bytes. Encoding writes the named fields back
// onto Image: the vote counters always; a string or flag only when it differs
// from what Image holds now (a flag byte of 7 left alone stays 7; a changed
// flag is written as 1 or 0).
NuvRecord NuvDecode(const std::uint8_t* Bytes);
void NuvEncode(NuvRecord& Record);
// A record with every byte zero, for a new application.
NuvRecord NuvNew();
// The record the maintenance pass puts in a new file: Name "TEMP", Closed,
// every other byte zero.
NuvRecord NuvPlaceholder();

struct NuvFile {
    BoardFile File;
    std::uint32_t Position = 1; // the record the next read or write acts on
};

// The board's DataDir holds the file (a quorix.DAT in the current directory
// does not count).
bool NuvFileExists(const Board& Board);
// Creates DataDir + "quorix.DAT" holding the placeholder record alone, or
// not at all: never empty or cut short, whenever the run ends. An existing
// file of that name is not replaced (the access-denied stop).
void NuvCreateWithPlaceholder(const Board& Board);
// The same with Record as the file's one record (encoded first).
void NuvCreateHolding(const Board& Board, NuvRecord& Record);
// The opens: the file's reads and writes go through Lock's group.
// Creates DataDir + "quorix.DAT" empty (or empties it), open for reading and
// writing, position 1.
void NuvCreate(BoardLock& Lock, NuvFile& File);
// When the file is found: opened for reading and writing; otherwise created
// empty. Position 1.
void NuvOpenCreating(BoardLock& Lock, NuvFile& File);
// Opens DataDir + "quorix.DAT" for reading and writing; a missing file is the
// file-not-found stop. Position 1.
void NuvOpenExisting(BoardLock& Lock, NuvFile& File);
// Opens DataDir + "quorix.DAT" for reading only, position 1, for a pass that
// only looks (or a program beside the door); false when there is no such file.
bool NuvOpenForReading(BoardLock& Lock, NuvFile& File);
// The number of records, 0..255. The system never writes a file of another
// shape, so a length that is not a whole number of records stops the program
// with error 100 and more than 255 records with error 201; both opens make
// the same check, before anything is read or written.
std::uint32_t NuvRecordCount(const NuvFile& File);
// Reads the record at the position and moves on by one; no record left is
// the read-past-end stop (100).
NuvRecord NuvReadNext(NuvFile& File);
// The bytes of Count records from the position on (Count x NuvRecordSize),
// as they stand in the file; moves on by Count. Fewer records left is the
// read-past-end stop (100).
void NuvReadBytes(NuvFile& File, std::uint8_t* Bytes, std::uint32_t Count = 1);
// Reads record Number (counted from 1) and moves on past it; false, with
// nothing read, when the file holds fewer records.
bool NuvReadAt(NuvFile& File, std::uint32_t Number, NuvRecord& Record);
// The next read or write acts on record K (counted from 1).
void NuvSeek(NuvFile& File, std::uint32_t K);
// Encodes Record and writes all 4686 bytes at the position, then moves on by
// one. Every write joins the lock's group (store/write_journal.h). Writing at
// record count + 1 appends. A write that would make a 256th record stops
// with error 201 and writes nothing.
void NuvWrite(NuvFile& File, NuvRecord& Record);
// Writes the bytes of Count records (Count x NuvRecordSize) at the position
// as they stand, then moves on by Count. NuvWrite's limit holds: a write that
// would reach a 256th record stops with error 201 and writes nothing.
void NuvWriteBytes(NuvFile& File, const std::uint8_t* Bytes, std::uint32_t Count = 1);
void NuvClose(NuvFile& File);
// Every record from the position on to the end of the file.
std::vector<NuvRecord> NuvReadRest(NuvFile& File);
