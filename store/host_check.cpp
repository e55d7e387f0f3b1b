/*
 * Answers what lies at a path and whether it can be written, and words the findings. Paths are
 * turned into disk paths by FileDiskPath before the system is asked; CheckStartUpFileThere
 * combines the kind and the place into a Fail verdict for the HostCheck.
 */
#include "store/host_check.h"

#include <cerrno>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/os/file_ops.h"
#include "platform/os/files.h"
#include "platform/os/run_error.h"

std::string CheckCounted(std::uint64_t Count, std::string_view One, std::string_view Many) {
    return std::to_string(Count) + " " + std::string(Count == 1 ? One : Many);
}

PathKind CheckPathKind(const std::string& Path) {
    const std::string Disk = FileDiskPath(Path);
    struct stat Info {};
    if (FileOps.Stat(Disk.empty() ? "." : Disk.c_str(), &Info) != 0) {
        // ENOTDIR means a parent is no directory, so nothing can lie there; other errors leave the
        // question open and go to RunError.
        if (errno == ENOENT || errno == ENOTDIR) {
            return PathKind::Missing;
        }
        RunError(DosErrorOf(errno, DosOperation::Read), "examine " + FileReportPath(Disk));
    }
    return S_ISREG(Info.st_mode)   ? PathKind::File
           : S_ISDIR(Info.st_mode) ? PathKind::Directory
                                   : PathKind::Other;
}

bool CheckWritable(const std::string& Path, PathKind Kind) {
    const std::string Disk = FileDiskPath(Path);
    // Making an entry in a directory takes search permission as well as write.
    return ::access(Disk.empty() ? "." : Disk.c_str(),
                    Kind == PathKind::Directory ? W_OK | X_OK : W_OK) == 0;
}

std::string CheckWhere(const std::string& Path) {
    const std::string Disk = FileDiskPath(Path);
    if (!Disk.empty()) {
        return FileReportPath(Disk);
    }
    const std::string Here = FileCurrentDirectory();
    return Here.empty() ? std::string(".") : Here + "/";
}

bool CheckStartUpFileThere(const HostCheck& C, const std::string& Name, const std::string& Path,
                           std::string_view Dir) {
    // A directory of that name counts as not there.
    if (CheckPathKind(Path) == PathKind::File) {
        return true;
    }
    C.Found(CheckVerdict::Fail, Name,
            CheckWhere(Path) +
                " is not there (every mode stops at start-up with error 2); put it in " +
                std::string(Dir));
    return false;
}
