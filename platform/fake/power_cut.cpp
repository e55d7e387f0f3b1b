/*
 * Plays a disk that loses whatever was not synced. Learn records the starting tree as durable, and
 * Sync later moves a file's bytes or a directory's names into the durable maps. Step runs before
 * each changing operation and, at the chosen number, calls Cut, which rebuilds the tree from those
 * maps and kills the process. Inode numbers tie it together: they are the values of the name maps,
 * the keys of the byte map and the file names in the attic.
 */
#include "platform/fake/power_cut.h"

#include <cerrno>
#include <climits>
#include <csignal>
#include <cstdlib>
#include <dirent.h>
#include <fcntl.h>
#include <filesystem>
#include <map>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "platform/os/file_ops.h"

namespace {

using Names = std::map<std::string, std::uint64_t>; // name -> inode

PowerCutPlan Plan;
std::uint64_t Count = 0;
// What survives a cut: each file's bytes at its last sync, each directory's
// names at its last sync.
std::map<std::uint64_t, std::string> DurableBytes;
// Keyed by resolved path. Only Learn adds directories; Sync ignores one that is not here, and Cut
// does not touch it.
std::map<std::string, Names> DurableNames;
// The directories open for a sync.
std::map<int, std::string> DirFds;
// A NUV file renamed into place waits for its directory's sync.
bool NuvFileRenamed = false;

// Everything here uses the raw calls, which the table does not count.
void Note(const std::string& Path, const std::string& Text, int Flags) {
    if (Path.empty()) {
        return;
    }
    int Fd = ::open(Path.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC | Flags, 0644);
    if (Fd >= 0) {
        [[maybe_unused]] ssize_t Put = ::write(Fd, Text.data(), Text.size());
        ::close(Fd);
    }
}

// Brings different spellings of a directory to one key for DurableNames. A path that cannot be
// resolved is used as given.
std::string Real(const std::string& Path) {
    char Buffer[PATH_MAX];
    return ::realpath(Path.c_str(), Buffer) != nullptr ? std::string(Buffer) : Path;
}

std::string ReadFd(int Fd) {
    std::string Bytes;
    char Block[65536];
    off_t At = 0;
    // Stops at the end of the file or at an error, keeping what was read so far. A file of 70000
    // bytes can come as 65536, then 4464, then 0.
    for (ssize_t Got; (Got = ::pread(Fd, Block, sizeof Block, At)) > 0; At += Got) {
        Bytes.append(Block, static_cast<std::size_t>(Got));
    }
    return Bytes;
}

std::string ReadPath(const std::string& Path) {
    int Fd = ::open(Path.c_str(), O_RDONLY | O_CLOEXEC);
    if (Fd < 0) {
        return "";
    }
    std::string Bytes = ReadFd(Fd);
    ::close(Fd);
    return Bytes;
}

// The regular files of Dir by name, and its subdirectories.
Names Scan(const std::string& Dir, std::vector<std::string>* Subdirs = nullptr) {
    Names Found;
    DIR* Handle = ::opendir(Dir.c_str());
    if (Handle == nullptr) {
        return Found;
    }
    while (dirent* Entry = ::readdir(Handle)) {
        const std::string Name = Entry->d_name;
        if (Name == "." || Name == "..") {
            continue;
        }
        struct stat Info {};
        const std::string Path = Dir + "/" + Name;
        // lstat does not follow symbolic links, so they count neither as files nor as directories
        // and Cut leaves them alone.
        if (::lstat(Path.c_str(), &Info) != 0) {
            continue;
        }
        if (S_ISREG(Info.st_mode)) {
            Found[Name] = Info.st_ino;
        } else if (S_ISDIR(Info.st_mode) && Subdirs != nullptr) {
            Subdirs->push_back(Path);
        }
    }
    ::closedir(Handle);
    return Found;
}

std::string AtticPath(std::uint64_t Inode) {
    return Plan.Attic + "/" + std::to_string(Inode);
}

// A link in the attic keeps the file, and its identity, for a cut.
void Keep(const std::string& Path) {
    struct stat Info {};
    // A link that is already there makes this one fail, which does no harm: it holds the same
    // inode. While it exists, the number cannot pass to a new file.
    if (::lstat(Path.c_str(), &Info) == 0 && S_ISREG(Info.st_mode)) {
        ::link(Path.c_str(), AtticPath(Info.st_ino).c_str());
    }
}

void Learn(const std::string& Dir) {
    std::vector<std::string> Subdirs;
    DurableNames[Dir] = Scan(Dir, &Subdirs);
    for (const auto& [Name, Inode] : DurableNames[Dir]) {
        const std::string Path = Dir + "/" + Name;
        DurableBytes[Inode] = ReadPath(Path);
        Keep(Path);
    }
    for (const std::string& Sub : Subdirs) {
        Learn(Sub);
    }
}

// Every directory back to its durable names, every file to its durable
// bytes, then the end of the process.
[[noreturn]] void Cut() {
    // Link the present files of all directories before the first name is removed, so that the
    // unlinks below take away names and not contents.
    for (const auto& [Dir, Durable] : DurableNames) {
        for (const auto& [Name, Inode] : Scan(Dir)) {
            Keep(Dir + "/" + Name);
        }
    }
    // If A was renamed to B and the directory not synced since, B is removed here and A linked
    // again from the attic.
    for (const auto& [Dir, Durable] : DurableNames) {
        for (const auto& [Name, Inode] : Scan(Dir)) {
            ::unlink((Dir + "/" + Name).c_str());
        }
        for (const auto& [Name, Inode] : Durable) {
            ::link(AtticPath(Inode).c_str(), (Dir + "/" + Name).c_str());
        }
    }
    // Writing through the attic link changes the board's file too, as both names share one inode.
    // A file synced as "abc" and then extended to "abcdef" goes back to "abc"; one whose name was
    // synced but whose bytes never were becomes empty.
    for (const auto& [Dir, Durable] : DurableNames) {
        for (const auto& [Name, Inode] : Durable) {
            auto Bytes = DurableBytes.find(Inode);
            Note(AtticPath(Inode), Bytes != DurableBytes.end() ? Bytes->second : "", O_TRUNC);
        }
    }
    // Comes last, so the fired file appears only once the tree has been put back.
    Note(Plan.FiredFile, "fired", O_TRUNC);
    ::kill(::getpid(), SIGKILL);
    std::abort();
}

// A file-changing operation: the power goes just before the chosen one.
void Step() {
    // Count is raised first, so operations start at 1 and an At of 0 never matches.
    if (++Count == Plan.At) {
        Cut();
    }
}

std::string RootDir;
int Acks = 0;

void Acknowledged() {
    // Count already includes the acknowledging operation. If that was number 12, a cut at 12 comes
    // before the acknowledgement and a cut at 13 after it.
    Note(Plan.AckFile, std::to_string(Count) + "\n", O_APPEND);
    ++Acks;
    if (Plan.SnapshotDir.empty()) {
        return;
    }
    const std::string Into = Plan.SnapshotDir + "/" + std::to_string(Acks);
    for (const auto& [Dir, Durable] : DurableNames) {
        // With RootDir /b, the directory /b/x lands in 1/x of the snapshots, and the root itself
        // in 1. The files copied are those of the moment, synced or not.
        const std::string Below = Into + Dir.substr(RootDir.size());
        std::filesystem::create_directories(Below);
        for (const auto& [Name, Inode] : Scan(Dir)) {
            Note(Below + "/" + Name, ReadPath(Dir + "/" + Name), O_TRUNC);
        }
    }
}

void WriteCount() {
    Note(Plan.CountFile, std::to_string(Count), O_TRUNC);
    // One past the last operation: the power goes once the door has ended.
    if (Plan.At == Count + 1) {
        Cut();
    }
}

int Open(const char* Path, int Flags, mode_t Mode) {
    // An open with O_CREAT counts even when the file exists already.
    if ((Flags & O_CREAT) != 0) {
        Step();
    }
    const int Fd = FileOpsLinux.Open(Path, Flags, Mode);
    struct stat Info {};
    if (Fd >= 0 && ::fstat(Fd, &Info) == 0 && S_ISDIR(Info.st_mode)) {
        // Sync gets only a descriptor, so the directory's path has to be remembered here.
        DirFds[Fd] = Real(Path);
    }
    return Fd;
}

ssize_t Write(int Fd, const void* Data, size_t Size) {
    Step();
    return FileOpsLinux.Write(Fd, Data, Size);
}

ssize_t WriteAt(int Fd, const void* Data, size_t Size, off_t Offset) {
    Step();
    return FileOpsLinux.WriteAt(Fd, Data, Size, Offset);
}

int Truncate(int Fd, off_t Size) {
    Step();
    return FileOpsLinux.Truncate(Fd, Size);
}

int Sync(int Fd) {
    Step();
    const int Done = FileOpsLinux.Sync(Fd);
    // A sync that failed makes nothing durable.
    if (Done != 0) {
        return Done;
    }
    auto Dir = DirFds.find(Fd);
    if (Dir != DirFds.end()) {
        if (DurableNames.count(Dir->second) != 0) {
            DurableNames[Dir->second] = Scan(Dir->second);
            for (const auto& [Name, Inode] : DurableNames[Dir->second]) {
                Keep(Dir->second + "/" + Name);
            }
        }
        if (NuvFileRenamed) {
            // Cleared so that a later directory sync does not acknowledge the same rename again.
            NuvFileRenamed = false;
            Acknowledged();
        }
        return Done;
    }
    struct stat Info {};
    if (::fstat(Fd, &Info) == 0 && S_ISREG(Info.st_mode)) {
        // Opens the file afresh for reading, which works even when Fd is write-only or the file
        // has been renamed since.
        const std::string Self = "/proc/self/fd/" + std::to_string(Fd);
        DurableBytes[Info.st_ino] = ReadPath(Self);
    }
    return Done;
}

int RenameNoReplace(const char* From, const char* To) {
    Step();
    const int Done = FileOpsLinux.RenameNoReplace(From, To);
    const std::string Target = To;
    // The length test comes first, because the subtraction would wrap round for a shorter path.
    if (Done == 0 && Target.size() >= 10 && Target.substr(Target.size() - 10) == "quorix.DAT") {
        NuvFileRenamed = true;
    }
    return Done;
}

int Unlink(const char* Path) {
    Step();
    // Must come before the erasure: afterwards there may be no name left to link from.
    Keep(Path);
    const int Done = FileOpsLinux.Unlink(Path);
    const std::string Name = Path;
    if (Done == 0 && Name.size() >= 10 && Name.substr(Name.size() - 10) == "QUORIX.JNL") {
        Acknowledged();
    }
    return Done;
}

int Close(int Fd) {
    // The kernel reuses descriptor numbers. A stale entry would make Sync take a regular file for
    // a directory and miss its bytes.
    DirFds.erase(Fd);
    return FileOpsLinux.Close(Fd);
}

} // namespace

void PowerCutInstall(const PowerCutPlan& NewPlan) {
    Plan = NewPlan;
    Count = 0;
    DurableBytes.clear();
    DurableNames.clear();
    DirFds.clear();
    NuvFileRenamed = false;
    // Resolved in the same way as the paths in Open, or the directory syncs would not find their
    // entries.
    std::string Root = Real(Plan.Root);
    while (Root.size() > 1 && Root.back() == '/') {
        Root.pop_back();
    }
    RootDir = Root;
    Acks = 0;
    Learn(Root);
    std::atexit(WriteCount);
    // Starts from the full Linux table, so reads, stats and locks pass straight through and are
    // not counted.
    FileOps = FileOpsLinux;
    FileOps.Open = Open;
    FileOps.Write = Write;
    FileOps.WriteAt = WriteAt;
    FileOps.Truncate = Truncate;
    FileOps.Sync = Sync;
    FileOps.RenameNoReplace = RenameNoReplace;
    FileOps.Unlink = Unlink;
    FileOps.Close = Close;
}
