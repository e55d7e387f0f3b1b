#pragma once
// DOS file services on a Linux file system, over the system calls of
// platform/file_ops.h. Paths are host paths in which a "\" stands for "/";
// every part of a path (the directories and the file name) is matched
// without regard to ASCII letter case, as DOS does. Every failure ends the
// program with the run-time error stop; nothing here returns an error.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>

// An open file; the descriptor is closed when the handle goes (FileClose
// closes it earlier). Handles move, they are never copied.
struct PlatformFile {
    int Fd = -1;
    std::string Path; // the file as found on disk, from the root, for reports

    PlatformFile() = default;
    PlatformFile(int OpenFd, std::string DiskPath) : Fd(OpenFd), Path(std::move(DiskPath)) {}
    PlatformFile(PlatformFile&& Other) noexcept
        : Fd(std::exchange(Other.Fd, -1)), Path(std::move(Other.Path)) {}
    PlatformFile& operator=(PlatformFile&& Other) noexcept;
    PlatformFile(const PlatformFile&) = delete;
    PlatformFile& operator=(const PlatformFile&) = delete;
    ~PlatformFile();
};

enum class FileMode { ReadOnly, ReadWrite, Append };

// The path as it is on disk: "\" turned into "/", and each part replaced by
// the spelling of an existing directory or file that matches it without
// regard to case. A part that does not exist keeps the spelling given, and
// so does the rest of the path after it.
std::string FileDiskPath(std::string_view Path);

// The current directory, or "" when it cannot be read.
std::string FileCurrentDirectory();

// A disk path as the sysop is shown it in a report: relative paths are
// given from the root.
std::string FileReportPath(const std::string& DiskPath);

// True when Path names an existing regular file (not a directory).
bool FileIsRegular(std::string_view Path);
// The same for a file the door names itself and only ever makes under that
// spelling, Name in Dir: Dir is found without regard to case as any path
// is, but no directory is read for Name's own spelling.
bool FileIsRegularNamed(std::string_view Dir, std::string_view Name);

// True when the path, looked up without regard to case, names a directory
// (or a link to one); false also when it cannot be examined.
bool FileIsDirectory(std::string_view Path);

// Path with its "." parts and empty parts dropped and each ".." taking the
// part before it away (at the root, nothing), by the letters alone as
// std::filesystem's lexically_normal does it; a path that ended in "/", "."
// or ".." keeps a final "/". The door links no std::filesystem: it would
// bring the C++ streams and locales, and their start-up, into every run.
std::string PathLexicallyNormal(std::string_view Path);

// FindFile(Name, DirList): Name as written, then Name in each directory of
// DirList (";"-separated). The first candidate that is a regular file is
// returned, else the empty string. Name as written is taken in the current
// directory: a file that is then opened in one directory is tested there
// with FileIsRegular instead.
std::string FindFile(std::string_view Name, std::string_view DirList);

// Opened for reading and writing (or appending), the file is never reached
// through a symbolic link in its last part: one there is the access-denied
// stop naming it (FileRefuseLink), with nothing written.
PlatformFile FileOpen(std::string_view Path, FileMode Mode);
// Creates the file new (O_CREAT | O_EXCL | O_NOFOLLOW), after erasing a
// regular file of that name; a link or anything else there is a stop.
PlatformFile FileCreate(std::string_view Path);
// The stop for a symbolic link where the door was to write a file.
[[noreturn]] void FileRefuseLink(const std::string& DiskPath);
void FileClose(PlatformFile& File);
std::uint64_t FileSize(const PlatformFile& File);
// One positioned read of exactly Size bytes; fewer is the read-past-end stop.
void FileReadAt(const PlatformFile& File, std::uint64_t Offset, std::uint8_t* Data,
                std::size_t Size);
// One positioned write of exactly Size bytes; fewer is the write-failure stop.
void FileWriteAt(const PlatformFile& File, std::uint64_t Offset, const std::uint8_t* Data,
                 std::size_t Size);
// Reads up to Size bytes from the file position on and moves it on; fewer
// only at the end of the file, 0 there.
std::size_t FileReadSome(const PlatformFile& File, std::uint8_t* Data, std::size_t Size);
// Appends at the end of a file opened with FileMode::Append or FileCreate,
// in one write. A write that fails or falls short is cut off again, so the
// file ends as it did before, and then stops the program.
void FileAppendBytes(const PlatformFile& File, std::string_view Bytes);
// Cuts the file to Size bytes.
void FileTruncate(const PlatformFile& File, std::uint64_t Size);
// Waits until the file's data are on the disk.
void FileSync(const PlatformFile& File);
// Waits until the directory holding Path has its entries on the disk: a
// file created, renamed into it or erased there survives a power cut only
// then.
void FileSyncDirectoryOf(std::string_view Path);
// Creates Path holding Data and nothing else, or not at all: the bytes go
// under TempPath (in the same directory) first and are synced, which is then
// renamed to Path without replacing anything there, and the directory
// synced: once it returns the file is there after a power cut too.
void FileCreateWhole(std::string_view Path, std::string_view TempPath, const std::uint8_t* Data,
                     std::size_t Size);
// Opens, reads the whole file and closes it.
std::string FileReadAll(std::string_view Path);
// Never replaces an existing file: a rename onto an existing name is the
// access-denied stop.
void FileRename(std::string_view From, std::string_view To);
void FileErase(std::string_view Path);
