/*
 * Turns a DOS path into a Linux one: the drive letter picks a root from the caller's table, and
 * FileDiskPath matches the rest below it against the disk.
 */
#include "platform/os/drives.h"

#include <algorithm>

#include "platform/os/ascii_case.h"
#include "platform/os/files.h"

char DriveLetterOf(std::string_view Path) {
    if (Path.size() < 2 || Path[1] != ':') {
        return 0;
    }
    char Ch = AsciiUpper(Path[0]);
    return (Ch >= 'A' && Ch <= 'Z') ? Ch : 0;
}

std::string DriveSettingName(char Letter) {
    return std::string("QUORIX_DRIVE_") + Letter;
}

bool DriveMapPath(std::string_view Path, const DriveRoots& Roots, std::string& Mapped) {
    char Letter = DriveLetterOf(Path);
    if (Letter == 0) {
        Mapped = std::string(Path);
        return true;
    }
    const auto Setting = Roots.find(Letter);
    if (Setting == Roots.end() || Setting->second.empty()) {
        return false;
    }
    std::string Root = Setting->second;
    // A root of slashes alone stops at "/", which the next step empties, so the join below gives
    // one slash.
    while (Root.size() > 1 && Root.back() == '/') {
        Root.pop_back();
    }
    // "C:RG\" is taken from the drive's top like "C:\RG\": a carried-over
    // board has no current directory on its drives.
    Mapped = Root == "/" ? "" : Root;
    std::string_view Rest = Path.substr(2);
    // With "C:\" only a separator is left and the search gives npos; the minimum keeps the cut
    // within the length.
    Rest.remove_prefix(std::min(Rest.size(), Rest.find_first_not_of("\\/")));
    Mapped = FileDiskPath(Mapped + "/" + std::string(Rest));
    return true;
}
