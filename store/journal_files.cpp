/*
 * Decides which files a journal may touch, carries out its entries and gets the results onto the
 * disk. Board directories are resolved once into a JournalPlace, and JournalUnusable holds entries
 * against it before they are made. What a change does depends on its kind, so locking, making,
 * checking and syncing go through the operations JournalKindOf returns; an entry's kind must be
 * one it knows. Locks are taken before the first change, and syncing comes after the last.
 */
#include "store/journal_files.h"

#include <cstdlib>
#include <set>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/os/ascii_case.h"
#include "platform/os/files.h"
#include "platform/os/run_error.h"
#include "store/journal_kinds.h"

namespace {

// A directory from the root with every link in it resolved, ending in "/";
// empty when it cannot be resolved.
std::string Resolved(const std::string& Dir) {
    // With a null buffer realpath allocates the result itself, so it is freed here once copied. It
    // fails for a directory that does not exist.
    char* Real = ::realpath(Dir.c_str(), nullptr);
    if (Real == nullptr) {
        return "";
    }
    std::string Result(Real);
    std::free(Real);
    // The root is already "/" and stays so, while "/srv/b" becomes "/srv/b/". InBoard compares
    // whole strings, so this ending must be the same everywhere.
    if (Result.empty() || Result.back() != '/') {
        Result += '/';
    }
    return Result;
}

// The file's directory, resolved, is one of the board's, exactly: on Linux
// a directory spelled in other letter case is another directory.
bool InBoard(const std::string& Path, const JournalPlace& Place) {
    std::size_t Slash = Path.rfind('/');
    if (Slash == std::string::npos || Path.find("/../") != std::string::npos ||
        Path.find("/./") != std::string::npos) {
        return false;
    }
    // Only the directory part is resolved, so the file itself need not exist yet: "/srv/b/A.LOG"
    // asks about "/srv/b/". A link in the last part is left for IsLink to find.
    std::string Dir = Resolved(Path.substr(0, Slash + 1));
    if (Dir.empty()) {
        return false;
    }
    for (const std::string& Board : Place.BoardDirs) {
        // Equality, not a prefix: a file in a subdirectory of a board directory is outside the
        // board.
        if (Dir == Board) {
            return true;
        }
    }
    return false;
}

// lstat looks at the link itself where stat would follow it. A path that cannot be examined, such
// as a missing file, counts as no link.
bool IsLink(const std::string& Path) {
    struct stat Info {};
    return ::lstat(Path.c_str(), &Info) == 0 && S_ISLNK(Info.st_mode);
}

JournalIdentity IdentityFrom(const struct stat& Info) {
    return {true, static_cast<std::uint64_t>(Info.st_dev), static_cast<std::uint64_t>(Info.st_ino),
            static_cast<std::uint64_t>(Info.st_size)};
}

} // namespace

JournalPlace JournalPlaceOf(std::string_view DataDir, const std::vector<std::string>& Dirs) {
    JournalPlace Place;
    Place.Dir = DataDir;
    for (const std::string& Dir : Dirs) {
        std::string Disk = JournalAbsolute(FileDiskPath(Dir));
        if (!Disk.empty() && Disk.back() != '/') {
            Disk += '/';
        }
        // Resolved once, here; a directory not there yet keeps its name.
        std::string Real = Resolved(Disk);
        Place.BoardDirs.push_back(Real.empty() ? Disk : Real);
    }
    return Place;
}

std::string JournalPath(const JournalPlace& Place) {
    return Place.Dir + std::string(JournalFileName);
}

// With "/srv" as current directory, "./LOGS/A" and "LOGS/A" both give "/srv/LOGS/A". Only one
// leading "./" is dropped; any ".." stays in the path.
std::string JournalAbsolute(std::string Path) {
    if (!Path.empty() && Path[0] == '/') {
        return Path;
    }
    const std::string Here = FileCurrentDirectory();
    if (Here.empty()) {
        RunError(DosPathNotFound, "journal: the current directory cannot be read");
    }
    return Here + "/" + (Path.starts_with("./") ? Path.substr(2) : Path);
}

bool JournalSamePath(std::string_view A, std::string_view B) {
    return AsciiSameIgnoringCase(A, B);
}

// Asks about the open file, so the answer holds even if its path has since been renamed or
// replaced. Unlike JournalIdentityAt, it accepts files that are not regular.
JournalIdentity JournalIdentityOf(int Fd) {
    struct stat Info {};
    if (::fstat(Fd, &Info) != 0) {
        return {};
    }
    return IdentityFrom(Info);
}

JournalIdentity JournalIdentityAt(const std::string& Path) {
    struct stat Info {};
    // A link is no regular file of the board's, whatever it names.
    if (::lstat(Path.c_str(), &Info) != 0 || !S_ISREG(Info.st_mode)) {
        return {};
    }
    return IdentityFrom(Info);
}

// A last byte "A" needs the full "\r\n", but after a lone "\r" only "\n" is added, completing the
// pair instead of leaving an empty line.
std::string JournalLineStart(std::string_view LastByte) {
    if (LastByte.empty() || LastByte == "\n") {
        return "";
    }
    return LastByte == "\r" ? "\n" : "\r\n";
}

std::string JournalLastByteOf(const std::string& Disk) {
    JournalIdentity Id = JournalIdentityAt(Disk);
    if (!Id.Found || Id.Size == 0) {
        return "";
    }
    PlatformFile File = FileOpen(Disk, FileMode::ReadOnly);
    std::uint8_t Last = 0;
    // Size is at least 1 here, so the subtraction cannot wrap; a file of one byte is read at
    // offset 0.
    FileReadAt(File, Id.Size - 1, &Last, 1);
    return std::string(1, static_cast<char>(Last));
}

void JournalAppendNow(const std::string& Disk, std::string_view Bytes) {
    PlatformFile File = FileIsRegular(Disk) ? FileOpen(Disk, FileMode::Append) : FileCreate(Disk);
    FileAppendBytes(File, Bytes);
    FileClose(File);
}

// For an entry made without locks taken beforehand: the kind gets an empty JournalHolds that lives
// for this one call.
void JournalMakeEntry(const JournalEntry& E) {
    JournalHolds None;
    JournalMakeEntry(E, None);
}

void JournalMakeEntry(const JournalEntry& E, JournalHolds& Holds) {
    JournalKindOf(E.Kind)->Make(E, Holds);
}

bool JournalHoldsLocks(const JournalEntry& E) {
    return JournalKindOf(E.Kind)->Hold != nullptr;
}

void JournalTakeHolds(const std::vector<JournalEntry>& Entries, const JournalPlace& Place,
                      JournalHolds& Holds) {
    for (const JournalEntry& E : Entries) {
        if (const auto Hold = JournalKindOf(E.Kind)->Hold) {
            Hold(E, Place, Holds);
        }
    }
}

void JournalMakeEntries(const std::vector<JournalEntry>& Entries,
                        const std::function<void(const JournalEntry&)>& Make) {
    // Two passes keep the list's order within each group: append, user change, move is made as
    // user change, append, move.
    for (bool Users : {true, false}) {
        for (const JournalEntry& E : Entries) {
            if (JournalIsUserChange(E.Kind) == Users) {
                Make(E);
            }
        }
    }
}

void JournalSyncEntries(const std::vector<JournalEntry>& Entries) {
    JournalDurable Sync;
    // Each kind adds the paths it touched to Sync; nothing is synced until all are gathered, so a
    // file named by several entries is synced once.
    for (const JournalEntry& E : Entries) {
        JournalKindOf(E.Kind)->Durable(E, Sync);
    }
    for (const std::string& Path : Sync.Files) {
        // A file a recovery found gone (erased since) has nothing to sync.
        if (FileIsRegular(Path)) {
            PlatformFile File = FileOpen(Path, FileMode::ReadOnly);
            FileSync(File);
            FileClose(File);
        }
    }
    // Shared by both sets, so a directory found in each is synced once, at its earlier place among
    // FirstDirs. "/b/A.LOG" and "/b/B.LOG" need one sync of "/b/".
    std::set<std::string> Synced;
    for (const std::set<std::string>* Each : {&Sync.FirstDirs, &Sync.Dirs}) {
        for (const std::string& Path : *Each) {
            const std::string Dir = Path.substr(0, Path.rfind('/') + 1);
            if (Synced.insert(Dir).second) {
                FileSyncDirectoryOf(Path);
            }
        }
    }
}

// Returns the first reason met, in entry order; within an entry the place is checked first, then
// links, then the kind's own rules.
std::string JournalUnusable(const std::vector<JournalEntry>& Entries, const JournalPlace& Place,
                            JournalBoardCheck Check) {
    for (const JournalEntry& E : Entries) {
        std::string Shown = FileReportPath(E.Path);
        if (Check == JournalBoardCheck::Inside &&
            (!InBoard(E.Path, Place) || (!E.Target.empty() && !InBoard(E.Target, Place)))) {
            return "it names " + Shown + (E.Kind == JournalKind::Move ? " or its new name" : "") +
                   ", outside this board's directories";
        }
        // Runs for Anywhere as well as Inside. An empty Target means the entry has no second path.
        for (const std::string* Named : {&E.Path, &E.Target}) {
            if (!Named->empty() && IsLink(*Named)) {
                return "it names " + FileReportPath(*Named) +
                       ", a symbolic link: the door writes no file through one";
            }
        }
        std::string Why = JournalKindOf(E.Kind)->Unusable(E);
        if (!Why.empty()) {
            return Why;
        }
    }
    return "";
}
