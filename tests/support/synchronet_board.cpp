/*
 * Checks a board's user files against their record layout, compares a written board with a
 * reference one, and takes file locks as a second program would. Both checks read whole files, cut
 * them at record offsets and answer in text: one collects the faults it finds, the other stops at
 * the first difference. The locks all go through one helper that opens and locks a file; the open
 * descriptor is the lock, kept by the holder class or closed at once by the probe.
 */
#include "tests/support/synchronet_board.h"

#include <fcntl.h>
#include <unistd.h>

#include "store/synchronet_records.h"
#include "tests/support/temp_dir.h"

namespace {

// Steps over Index TABs and returns the text up to the next one: index 1 of "a TAB b TAB c TAB" is
// "b". The record must hold at least Index TABs, because a failed find gives npos and adding 1
// wraps the search back to offset 0.
std::string Field(const std::string& Record, std::size_t Index) {
    std::size_t At = 0;
    for (std::size_t I = 0; I < Index; ++I) {
        At = Record.find('\t', At) + 1;
    }
    return Record.substr(At, Record.find('\t', At) - At);
}

// Returns the descriptor that carries the lock, or -1 both when the file cannot be opened (it is
// not created) and when the lock is refused. The open mode follows the lock type, since a write
// lock needs a writable descriptor and a read lock a readable one.
int OpenLocked(const std::string& Path, std::uint64_t Start, std::uint64_t Length, bool Write) {
    const int Fd = ::open(Path.c_str(), Write ? O_RDWR : O_RDONLY);
    if (Fd < 0) {
        return -1;
    }
    // The zeroed struct matters: an OFD lock request is rejected unless l_pid is 0.
    struct flock Range {};
    Range.l_type = Write ? F_WRLCK : F_RDLCK;
    Range.l_whence = SEEK_SET;
    Range.l_start = static_cast<off_t>(Start);
    Range.l_len = static_cast<off_t>(Length);
    // F_OFD_SETLK fails at once instead of waiting. The lock belongs to this open of the file, not
    // to the process, so it also conflicts with another open in the same test.
    if (::fcntl(Fd, F_OFD_SETLK, &Range) != 0) {
        ::close(Fd);
        return -1;
    }
    return Fd;
}

} // namespace

std::string SbbsReference(const std::string& Name) {
    return std::string(QUORIX_SOURCE_DIR) + "/tests/data/synchronet/" + Name + "/";
}

std::vector<std::string> SbbsUserBaseFaults(const std::string& Root) {
    std::vector<std::string> Faults;
    const std::string Users = ReadFileBytes(Root + "data/user/user.tab");
    const std::string Names = ReadFileBytes(Root + "data/user/name.dat");
    if (Users.size() % SbbsRecordSize != 0) {
        Faults.push_back("user.tab is not of 1000-byte records");
    }
    if (Names.size() % SbbsSlotSize != 0) {
        Faults.push_back("name.dat is not of 27-byte slots");
    }
    if (ReadFileBytes(Root + "ctrl/node.dab").size() % SbbsNodeSize != 0) {
        Faults.push_back("node.dab is not of 15-byte records");
    }
    // Only whole records are visited: 2500 bytes give users 1 and 2, and the rest is covered by
    // the size check above.
    for (std::size_t N = 1; N * SbbsRecordSize <= Users.size(); ++N) {
        const std::string Record = Users.substr((N - 1) * SbbsRecordSize, SbbsRecordSize);
        const std::string Who = "user " + std::to_string(N) + ": ";
        if (Record.back() != '\n' || Record.find('\n') != SbbsRecordText) {
            Faults.push_back(Who + "not 999 bytes and an LF");
            continue;
        }
        std::size_t Tabs = 0;
        for (char Ch : Record) {
            Tabs += Ch == '\t';
        }
        // Field relies on this count, so a record that is short of TABs is not looked at further.
        if (Tabs < SbbsFieldCount) {
            Faults.push_back(Who + "fewer than 68 TAB-ended fields");
            continue;
        }
        for (std::size_t F = SbbsFlags1; F <= SbbsRest; ++F) {
            const std::string Flags = Field(Record, F);
            if (Flags.size() != SbbsFlagColumns) {
                Faults.push_back(Who + "field " + std::to_string(F) + " is not 26 columns");
                continue;
            }
            for (std::size_t C = 0; C < Flags.size(); ++C) {
                // Each column is blank or its own letter: column 0 holds A, column 25 holds Z.
                if (Flags[C] != ' ' && Flags[C] != static_cast<char>('A' + C)) {
                    Faults.push_back(Who + "field " + std::to_string(F) + " column " +
                                     std::to_string(C) + " holds another letter");
                }
            }
        }
        const bool Deleted = (SbbsHexValue(Field(Record, SbbsMisc)) & SbbsMiscDeleted) != 0;
        // A name.dat that ends too early gives an empty slot here, as substr would throw for an
        // offset past the end.
        const std::string Slot = N * SbbsSlotSize <= Names.size()
                                     ? Names.substr((N - 1) * SbbsSlotSize, SbbsSlotSize)
                                     : "";
        const std::string Want = SbbsSlotBytes(Deleted ? "" : Field(Record, SbbsAlias));
        if (Slot != Want) {
            Faults.push_back(Who + (Deleted ? "deleted, his name.dat slot not blank"
                                            : "his name.dat slot does not hold his alias"));
        }
    }
    return Faults;
}

std::string SbbsBoardDifference(const std::string& Got, const std::string& Want, std::int64_t From,
                                std::int64_t To) {
    for (const char* File : {"ctrl/node.dab", "data/user/name.dat"}) {
        if (ReadFileBytes(Got + File) != ReadFileBytes(Want + File)) {
            return std::string(File) + " differs";
        }
    }
    const std::string G = ReadFileBytes(Got + "data/user/user.tab");
    const std::string W = ReadFileBytes(Want + "data/user/user.tab");
    if (G.size() != W.size()) {
        return "user.tab is " + std::to_string(G.size()) + " bytes, not " +
               std::to_string(W.size());
    }
    for (std::size_t At = 0; At < G.size(); At += SbbsRecordSize) {
        const std::string GR = G.substr(At, SbbsRecordSize), WR = W.substr(At, SbbsRecordSize);
        if (GR == WR) {
            continue;
        }
        const std::string Who = "user " + std::to_string(At / SbbsRecordSize + 1);
        SbbsRecord GD, WD;
        // Tail is compared here because the loop below covers only the decoded fields.
        if (!SbbsDecode(GR, GD) || !SbbsDecode(WR, WD) || GD.Tail != WD.Tail) {
            return Who + ": the record's layout differs";
        }
        for (std::size_t F = 0; F < SbbsFieldCount; ++F) {
            if (GD.Fields[F] == WD.Fields[F]) {
                continue;
            }
            const std::int64_t GT = SbbsDateValue(GD.Fields[F]);
            // Example: if Want's date is SbbsReferenceNow + 2592000 (30 days), Added is 2592000,
            // and Got's date less 2592000 must lie from From to To, both included. A Got date of 0
            // does not pass as a time of change.
            const std::int64_t Added = SbbsDateValue(WD.Fields[F]) - SbbsReferenceNow;
            const bool TimeOfChange = (F == SbbsExpire || F == SbbsDelDate) && GT != 0 &&
                                      GT - Added >= From && GT - Added <= To;
            if (!TimeOfChange) {
                return Who + " field " + std::to_string(F) + ": \"" + GD.Fields[F] +
                       "\", Synchronet writes \"" + WD.Fields[F] + "\"";
            }
        }
    }
    return "";
}

SbbsLockHolder::SbbsLockHolder(const std::string& Path, std::uint64_t Start, std::uint64_t Length,
                               bool Write)
    : Fd(OpenLocked(Path, Start, Length, Write)) {}

SbbsLockHolder::~SbbsLockHolder() {
    Release();
}

// Closing the descriptor drops the lock; the -1 makes a second call, or the destructor after it,
// do nothing.
void SbbsLockHolder::Release() {
    if (Fd >= 0) {
        ::close(Fd);
        Fd = -1;
    }
}

// Tries the lock and gives it back, so the answer holds only for that moment. A file that cannot
// be opened also counts as not free.
bool SbbsLockFree(const std::string& Path, std::uint64_t Start, std::uint64_t Length, bool Write) {
    const int Fd = OpenLocked(Path, Start, Length, Write);
    if (Fd < 0) {
        return false;
    }
    ::close(Fd);
    return true;
}
