/*
 * Turns paths with a drive letter into paths on the host disk. The letter picks an environment
 * variable whose value is the root, and the rest is walked part by part, with each answer of
 * FileDiskPath the base for the next part.
 */
#include "platform/drives.h"

#include <cstdlib>

#include "platform/files.h"

char DriveLetterOf(std::string_view Path) {
    if (Path.size() < 2 || Path[1] != ':') {
        return 0;
    }
    char Ch = Path[0];
    if (Ch >= 'a' && Ch <= 'z') {
        return static_cast<char>(Ch - 'a' + 'A');
    }
    return (Ch >= 'A' && Ch <= 'Z') ? Ch : 0;
}

std::string DriveSettingName(char Letter) {
    return std::string("QUORIX_DRIVE_") + Letter;
}

bool DriveMapPath(std::string_view Path, std::string& Mapped) {
    char Letter = DriveLetterOf(Path);
    if (Letter == 0) {
        Mapped = std::string(Path);
        return true;
    }
    const char* Setting = std::getenv(DriveSettingName(Letter).c_str());
    // An unset or empty setting fails the call and leaves Mapped as it was.
    if (Setting == nullptr || *Setting == '\0') {
        return false;
    }
    std::string Root(Setting);
    while (Root.size() > 1 && Root.back() == '/') {
        Root.pop_back();
    }
    // "C:RG\" is taken from the drive's top like "C:\RG\": a carried-over
    // board has no current directory on its drives.
    Mapped = Root == "/" ? "" : Root;
    std::string_view Rest = Path.substr(2);
    std::size_t Start = 0;
    // With the root "/bbs/", "C:\RG\A.TXT" asks for "/bbs/RG" and then "/bbs/RG/A.TXT"; the empty
    // part before the first backslash is skipped.
    while (Start <= Rest.size()) {
        std::size_t End = Rest.find_first_of("\\/", Start);
        if (End == std::string_view::npos) {
            End = Rest.size();
        }
        std::string_view Part = Rest.substr(Start, End - Start);
        if (!Part.empty()) {
            Mapped = FileDiskPath(Mapped + "/" + std::string(Part));
        }
        Start = End + 1;
    }
    // "C:" alone gets the slash too, so a root of "/", emptied above, comes out as "/" again.
    if (Rest.empty() || Rest.back() == '\\' || Rest.back() == '/') {
        Mapped += '/';
    }
    return true;
}
