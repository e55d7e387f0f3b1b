#include "platform/os/files.h"

#include <cerrno>
#include <cstdio>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "platform/os/ascii_case.h"
#include "platform/os/file_ops.h"
#include "platform/os/run_error.h"

namespace {

std::string HostPath(std::string_view Path) {
    std::string Result(Path);
    for (char& Ch : Result) {
        if (Ch == '\\') {
            Ch = '/';
        }
    }
    return Result;
}

std::string ParentOf(const std::string& Path) {
    std::size_t Slash = Path.rfind('/');
    if (Slash == std::string::npos) {
        return ".";
    }
    return Slash == 0 ? "/" : Path.substr(0, Slash);
}

// DOS reports a missing directory as "path not found", not "file not found".
int ErrorFor(int Err, DosOperation Op, const std::string& DiskPath) {
    if (Err == ENOENT) {
        struct stat Info {};
        std::string Parent = ParentOf(DiskPath);
        if (FileOps.Stat(Parent.c_str(), &Info) != 0 || !S_ISDIR(Info.st_mode)) {
            return DosPathNotFound;
        }
    }
    return DosErrorOf(Err, Op);
}

[[noreturn]] void Fail(int Err, DosOperation Op, std::string_view Verb, const std::string& Path) {
    std::string What(Verb);
    What += ' ';
    What += FileReportPath(Path);
    RunError(ErrorFor(Err, Op, Path), What);
}

bool IsLink(const std::string& Disk) {
    struct stat Info {};
    return FileOps.Lstat(Disk.c_str(), &Info) == 0 && S_ISLNK(Info.st_mode);
}

int OpenOrFail(const std::string& Disk, int Flags, DosOperation Op, std::string_view Verb) {
    int Fd;
    do {
        Fd = FileOps.Open(Disk.c_str(), Flags | O_CLOEXEC, 0666);
    } while (Fd < 0 && errno == EINTR);
    if (Fd < 0) {
        const int Err = errno;
        if ((Flags & O_NOFOLLOW) != 0 && (Err == ELOOP || Err == EEXIST) && IsLink(Disk)) {
            FileRefuseLink(Disk);
        }
        Fail(Err, Op, Verb, Disk);
    }
    struct stat Info {};
    if (FileOps.Fstat(Fd, &Info) != 0) {
        const int Err = errno;
        FileOps.Close(Fd);
        Fail(Err, Op, Verb, Disk);
    }
    if (S_ISDIR(Info.st_mode)) {
        FileOps.Close(Fd);
        Fail(EISDIR, Op, Verb, Disk);
    }
    return Fd;
}

// Whether a name is there, by the answer of a stat or lstat: a name that is
// not (a part missing, or a file where a directory should be) is an answer.
// Any other failure means the disk could not say, and stops the door as a
// failed read does: a guess would take a file that is there for missing.
bool Found(int Result, const std::string& Path) {
    if (Result == 0) {
        return true;
    }
    const int Err = errno;
    if (Err == ENOENT || Err == ENOTDIR || Err == ENAMETOOLONG || Err == ELOOP) {
        return false;
    }
    RunError(DosErrorOf(Err, DosOperation::Read), "examine " + FileReportPath(Path));
}

} // namespace

namespace {

// The entry of directory Dir ("" for the current one) that matches Name
// without regard to case; of several spellings the first in byte order wins,
// so the choice does not depend on the order of the directory. Empty when
// there is none.
std::string MatchInDirectory(const std::string& Dir, std::string_view Name) {
    const std::string Path = Dir.empty() ? "." : Dir;
    DIR* Handle = FileOps.OpenDir(Path.c_str());
    if (Handle == nullptr) {
        Found(-1, Path);
        return "";
    }
    std::string Match;
    while (dirent* Entry = readdir(Handle)) {
        std::string_view Found(Entry->d_name);
        if (AsciiSameIgnoringCase(Found, Name) && (Match.empty() || Found < Match)) {
            Match = Found;
        }
    }
    closedir(Handle);
    return Match;
}

// FileDiskPath, and Examined true with Info filled when the path as given
// was there to examine: a caller that wants to know what it is asks no
// second time.
std::string DiskPathExamined(std::string_view Path, struct stat& Info, bool& Examined) {
    std::string Host = HostPath(Path);
    Examined = false;
    if (Host.empty()) {
        return Host;
    }
    if (Found(FileOps.Stat(Host.c_str(), &Info), Host)) {
        Examined = true;
        return Host;
    }
    // Part by part: a part spelled as on disk is taken as it stands, another
    // is looked up in the directory found so far.
    std::string Result;
    std::size_t Start = 0;
    while (Start <= Host.size()) {
        std::size_t Slash = Host.find('/', Start);
        std::size_t End = Slash == std::string::npos ? Host.size() : Slash;
        std::string Part = Host.substr(Start, End - Start);
        if (!Part.empty() && Part != "." && Part != "..") {
            std::string Exact = Result + Part;
            if (!Found(FileOps.Lstat(Exact.c_str(), &Info), Exact)) {
                std::string Match = MatchInDirectory(Result, Part);
                if (Match.empty()) {
                    return Result + Host.substr(Start);
                }
                Part = Match;
            }
        }
        Result += Part;
        if (Slash == std::string::npos) {
            break;
        }
        Result += '/';
        Start = Slash + 1;
    }
    return Result;
}

} // namespace

std::string FileDiskPath(std::string_view Path) {
    struct stat Info {};
    bool Examined = false;
    return DiskPathExamined(Path, Info, Examined);
}

std::string FileCurrentDirectory() {
    char Buffer[4096];
    return getcwd(Buffer, sizeof Buffer) != nullptr ? std::string(Buffer) : std::string();
}

std::string FileReportPath(const std::string& DiskPath) {
    if (DiskPath.empty() || DiskPath[0] == '/') {
        return DiskPath;
    }
    const std::string Here = FileCurrentDirectory();
    return Here.empty() ? DiskPath : Here + "/" + DiskPath;
}

bool FileIsRegular(std::string_view Path) {
    struct stat Info {};
    bool Examined = false;
    std::string Disk = DiskPathExamined(Path, Info, Examined);
    if (Examined) {
        return S_ISREG(Info.st_mode);
    }
    return !Disk.empty() && Found(FileOps.Stat(Disk.c_str(), &Info), Disk) && S_ISREG(Info.st_mode);
}

bool FileIsRegularNamed(std::string_view Dir, std::string_view Name) {
    const std::string HostDir = HostPath(Dir);
    const std::string Exact = HostDir + std::string(Name);
    struct stat Info {};
    if (Found(FileOps.Stat(Exact.c_str(), &Info), Exact)) {
        return S_ISREG(Info.st_mode);
    }
    // The directory spelt as on disk: the file is not there under its name.
    if (HostDir.empty() || Found(FileOps.Stat(HostDir.c_str(), &Info), HostDir)) {
        return false;
    }
    const std::string InDisk = FileDiskPath(Dir) + std::string(Name);
    return Found(FileOps.Stat(InDisk.c_str(), &Info), InDisk) && S_ISREG(Info.st_mode);
}

bool FileIsDirectory(std::string_view Path) {
    const std::string Disk = FileDiskPath(Path);
    struct stat Info {};
    return !Disk.empty() && ::stat(Disk.c_str(), &Info) == 0 && S_ISDIR(Info.st_mode);
}

std::string PathLexicallyNormal(std::string_view Path) {
    if (Path.empty()) {
        return "";
    }
    const bool FromRoot = Path.front() == '/';
    std::vector<std::string_view> Parts;
    bool EndsAsDirectory = false;
    for (std::size_t Start = 0; Start <= Path.size();) {
        std::size_t Slash = Path.find('/', Start);
        if (Slash == std::string_view::npos) {
            Slash = Path.size();
        }
        const std::string_view Part = Path.substr(Start, Slash - Start);
        EndsAsDirectory = Part.empty() || Part == "." || Part == "..";
        if (Part == "..") {
            if (!Parts.empty() && Parts.back() != "..") {
                Parts.pop_back();
            } else if (!FromRoot) {
                Parts.push_back(Part);
            }
        } else if (!Part.empty() && Part != ".") {
            Parts.push_back(Part);
        }
        Start = Slash + 1;
    }
    std::string Out = FromRoot ? "/" : "";
    for (std::size_t I = 0; I < Parts.size(); ++I) {
        Out += Parts[I];
        if (I + 1 < Parts.size()) {
            Out += '/';
        }
    }
    if (Out.empty()) {
        return ".";
    }
    if (EndsAsDirectory && Out.back() != '/' && !(Parts.size() > 0 && Parts.back() == "..")) {
        Out += '/';
    }
    return Out;
}

std::string FindFile(std::string_view Name, std::string_view DirList) {
    if (Name.empty()) {
        return "";
    }
    if (FileIsRegular(Name)) {
        return std::string(Name);
    }
    std::size_t Start = 0;
    while (Start < DirList.size()) {
        std::size_t End = DirList.find(';', Start);
        if (End == std::string_view::npos) {
            End = DirList.size();
        }
        std::string Candidate(DirList.substr(Start, End - Start));
        if (!Candidate.empty()) {
            char Last = Candidate.back();
            if (Last != ':' && Last != '\\' && Last != '/') {
                Candidate += '\\';
            }
            Candidate += Name;
            if (FileIsRegular(Candidate)) {
                return Candidate;
            }
        }
        Start = End + 1;
    }
    return "";
}

void FileRefuseLink(const std::string& DiskPath) {
    RunError(DosAccessDenied,
             FileReportPath(DiskPath) + " is a symbolic link: the door writes no file through one");
}

PlatformFile FileOpen(std::string_view Path, FileMode Mode) {
    std::string Disk = FileDiskPath(Path);
    // A file opened for writing is never reached through a link in its
    // last part: what the link names may lie outside the board.
    int Flags = Mode == FileMode::ReadOnly    ? O_RDONLY
                : Mode == FileMode::ReadWrite ? (O_RDWR | O_NOFOLLOW)
                                              : (O_RDWR | O_APPEND | O_NOFOLLOW);
    return {OpenOrFail(Disk, Flags, DosOperation::Open, "open"), FileReportPath(Disk)};
}

PlatformFile FileCreate(std::string_view Path) {
    std::string Disk = FileDiskPath(Path);
    // Created new: a regular file of that name goes first, anything else
    // (a link above all) is a stop; the name made new never follows one.
    struct stat Info {};
    if (Found(FileOps.Lstat(Disk.c_str(), &Info), Disk)) {
        if (S_ISLNK(Info.st_mode)) {
            FileRefuseLink(Disk);
        }
        if (S_ISDIR(Info.st_mode)) {
            Fail(EISDIR, DosOperation::Create, "create", Disk);
        }
        if (!S_ISREG(Info.st_mode)) {
            RunError(DosAccessDenied, "create " + FileReportPath(Disk) + ": not a regular file");
        }
        if (::access(Disk.c_str(), W_OK) != 0) {
            Fail(errno, DosOperation::Create, "create", Disk);
        }
        if (FileOps.Unlink(Disk.c_str()) != 0 && errno != ENOENT) {
            Fail(errno, DosOperation::Create, "create", Disk);
        }
    }
    return {
        OpenOrFail(Disk, O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW, DosOperation::Create, "create"),
        FileReportPath(Disk)};
}

PlatformFile& PlatformFile::operator=(PlatformFile&& Other) noexcept {
    if (this != &Other) {
        FileClose(*this);
        Fd = std::exchange(Other.Fd, -1);
        Path = std::move(Other.Path);
    }
    return *this;
}

PlatformFile::~PlatformFile() {
    FileClose(*this);
}

void FileClose(PlatformFile& File) {
    if (File.Fd < 0) {
        return;
    }
    // The descriptor is gone whatever close says; a failure there may be a
    // write the disk did not take.
    int Fd = std::exchange(File.Fd, -1);
    if (FileOps.Close(Fd) != 0 && errno != EINTR) {
        Fail(errno, DosOperation::Write, "close", File.Path);
    }
}

std::uint64_t FileSize(const PlatformFile& File) {
    struct stat Info {};
    if (FileOps.Fstat(File.Fd, &Info) != 0) {
        Fail(errno, DosOperation::Read, "examine", File.Path);
    }
    return static_cast<std::uint64_t>(Info.st_size);
}

void FileReadAt(const PlatformFile& File, std::uint64_t Offset, std::uint8_t* Data,
                std::size_t Size) {
    ssize_t Got;
    do {
        Got = FileOps.ReadAt(File.Fd, Data, Size, static_cast<off_t>(Offset));
    } while (Got < 0 && errno == EINTR);
    if (Got < 0) {
        Fail(errno, DosOperation::Read, "read", File.Path);
    }
    if (static_cast<std::size_t>(Got) != Size) {
        RunError(DosReadFault, "read " + File.Path);
    }
}

void FileWriteAt(const PlatformFile& File, std::uint64_t Offset, const std::uint8_t* Data,
                 std::size_t Size) {
    ssize_t Put;
    do {
        Put = FileOps.WriteAt(File.Fd, Data, Size, static_cast<off_t>(Offset));
    } while (Put < 0 && errno == EINTR);
    if (Put < 0) {
        Fail(errno, DosOperation::Write, "write", File.Path);
    }
    if (static_cast<std::size_t>(Put) != Size) {
        RunError(DosWriteFault, "write " + File.Path);
    }
}

std::size_t FileReadSome(const PlatformFile& File, std::uint8_t* Data, std::size_t Size) {
    std::size_t Got = 0;
    while (Got < Size) {
        ssize_t Read = FileOps.Read(File.Fd, Data + Got, Size - Got);
        if (Read < 0 && errno == EINTR) {
            continue;
        }
        if (Read < 0) {
            Fail(errno, DosOperation::Read, "read", File.Path);
        }
        if (Read == 0) {
            break;
        }
        Got += static_cast<std::size_t>(Read);
    }
    return Got;
}

void FileAppendBytes(const PlatformFile& File, std::string_view Bytes) {
    // Appends run under the node lock, so the end found here is the end the
    // write starts at.
    std::uint64_t Before = FileSize(File);
    ssize_t Put;
    do {
        Put = FileOps.Write(File.Fd, Bytes.data(), Bytes.size());
    } while (Put < 0 && errno == EINTR);
    if (Put >= 0 && static_cast<std::size_t>(Put) == Bytes.size()) {
        return;
    }
    int Err = Put < 0 ? errno : 0;
    // What a failed append left of itself would glue the next one to it.
    if (Put != 0) {
        FileOps.Truncate(File.Fd, static_cast<off_t>(Before));
    }
    if (Err != 0) {
        Fail(Err, DosOperation::Write, "write", File.Path);
    }
    RunError(DosWriteFault, "write " + File.Path);
}

void FileTruncate(const PlatformFile& File, std::uint64_t Size) {
    if (FileOps.Truncate(File.Fd, static_cast<off_t>(Size)) != 0) {
        Fail(errno, DosOperation::Write, "truncate", File.Path);
    }
}

void FileSync(const PlatformFile& File) {
    if (FileOps.Sync(File.Fd) != 0) {
        Fail(errno, DosOperation::Write, "sync", File.Path);
    }
}

void FileSyncDirectoryOf(std::string_view Path) {
    const std::string Dir = ParentOf(FileDiskPath(Path));
    int Fd;
    do {
        Fd = FileOps.Open(Dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC, 0);
    } while (Fd < 0 && errno == EINTR);
    if (Fd < 0) {
        Fail(errno, DosOperation::Write, "sync the directory", Dir);
    }
    // A file system that keeps no directory apart from its files says so
    // with EINVAL: nothing more to wait for there.
    const int Synced = FileOps.Sync(Fd);
    const int Err = errno;
    const int Closed = FileOps.Close(Fd);
    if (Synced != 0 && Err != EINVAL) {
        Fail(Err, DosOperation::Write, "sync the directory", Dir);
    }
    if (Closed != 0 && errno != EINTR) {
        Fail(errno, DosOperation::Write, "close", Dir);
    }
}

std::string FileReadAll(std::string_view Path) {
    PlatformFile File = FileOpen(Path, FileMode::ReadOnly);
    std::string Data;
    char Block[65536];
    for (;;) {
        ssize_t Got = FileOps.Read(File.Fd, Block, sizeof Block);
        if (Got < 0 && errno == EINTR) {
            continue;
        }
        if (Got < 0) {
            Fail(errno, DosOperation::Read, "read", File.Path);
        }
        if (Got == 0) {
            break;
        }
        Data.append(Block, static_cast<std::size_t>(Got));
    }
    FileClose(File);
    return Data;
}

void FileRename(std::string_view From, std::string_view To) {
    std::string FromDisk = FileDiskPath(From);
    std::string ToDisk = FileDiskPath(To);
    std::string What = "rename " + FileReportPath(FromDisk) + " to " + FileReportPath(ToDisk);
    struct stat Info {};
    // A name that differs only in case is the same name to DOS.
    if (stat(ToDisk.c_str(), &Info) == 0) {
        RunError(DosAccessDenied, What);
    }
    if (FileOps.RenameNoReplace(FromDisk.c_str(), ToDisk.c_str()) == 0) {
        return;
    }
    int Err = errno;
    // ENOENT names whichever side is missing: the file itself or the target directory.
    bool FromMissing = FileOps.Stat(FromDisk.c_str(), &Info) != 0;
    RunError(ErrorFor(Err, DosOperation::Rename, FromMissing ? FromDisk : ToDisk), What);
}

void FileErase(std::string_view Path) {
    std::string Disk = FileDiskPath(Path);
    if (FileOps.Unlink(Disk.c_str()) != 0) {
        Fail(errno, DosOperation::Erase, "erase", Disk);
    }
}

void FileCreateWhole(std::string_view Path, std::string_view TempPath, const std::uint8_t* Data,
                     std::size_t Size) {
    // A kill or a failure on the way leaves at most the temporary file, which
    // the next creation empties and writes again; the name itself appears
    // only with every byte behind it.
    PlatformFile Temp = FileCreate(TempPath);
    FileWriteAt(Temp, 0, Data, Size);
    FileSync(Temp);
    FileClose(Temp);
    FileRename(TempPath, Path);
    FileSyncDirectoryOf(Path);
}
