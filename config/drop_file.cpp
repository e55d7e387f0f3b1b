/*
 * Settles which drop file a call reads and passes it to the reader for its layout. DropFileOf
 * turns the directory and the given path into a DropFile, and ReadDropFile picks the reader by its
 * kind alone, without looking at the content. The searches walk DropFileNames, so its order
 * decides the preference and its first entry is the fallback.
 */
#include "config/drop_file.h"

#include "config/door32_file.h"
#include "config/door_sys_file.h"
#include "platform/os/ascii_case.h"
#include "platform/os/files.h"
#include "platform/os/run_error.h"

namespace {

std::string WithSeparator(std::string_view Dir) {
    std::string Path(Dir);
    if (!Path.empty() && Path.back() != '/' && Path.back() != '\\') {
        Path += '/';
    }
    return Path;
}

} // namespace

std::string_view DropFileNameOf(DropKind Kind) {
    for (const DropFileName& F : DropFileNames) {
        if (F.Kind == Kind) {
            return F.Name;
        }
    }
    return DropFileNames[0].Name;
}

// Both slashes separate: "C:\bbs/door.sys" leaves "door.sys", which gives DoorSys. A path that
// ends in a separator leaves an empty name, which matches none.
std::optional<DropKind> DropKindOfName(std::string_view Path) {
    const std::size_t Slash = Path.find_last_of("/\\");
    const std::string_view Name = Slash == std::string_view::npos ? Path : Path.substr(Slash + 1);
    for (const DropFileName& F : DropFileNames) {
        if (AsciiSameIgnoringCase(Name, F.Name)) {
            return F.Kind;
        }
    }
    return std::nullopt;
}

// Dir must be empty or end in its separator, because the name is appended to it as it stands.
DropFile DropFileIn(std::string_view Dir) {
    for (const DropFileName& F : DropFileNames) {
        std::string Path = std::string(Dir) + std::string(F.Name);
        if (FileIsRegular(Path)) {
            return {std::move(Path), F.Kind};
        }
    }
    return {std::string(Dir) + std::string(DropFileNames[0].Name), DropFileNames[0].Kind};
}

DropFile DropFileOf(std::string_view DropDir, std::string_view DropPath) {
    if (DropPath.empty()) {
        return DropFileIn(DropDir);
    }
    // Asked before the name is, so a directory that happens to be called DOOR.SYS is searched and
    // not read as a file.
    if (FileIsDirectory(DropPath)) {
        return DropFileIn(WithSeparator(DropPath));
    }
    if (const std::optional<DropKind> Kind = DropKindOfName(DropPath)) {
        return {std::string(DropPath), *Kind};
    }
    if (FileIsRegular(DropPath)) {
        RunError(DosRangeError, "--drop " + std::string(DropPath) +
                                    ": the door reads CHAIN.TXT, DOOR32.SYS or DOOR.SYS, no "
                                    "other drop file");
    }
    // Neither a directory nor a drop file's name: the directory that is
    // not there stops the open.
    return DropFileIn(WithSeparator(DropPath));
}

void ReadDropFile(const DropFile& File, CallerRecord& Info) {
    switch (File.Kind) {
    case DropKind::Chain:
        ReadChainText(File.Path, Info);
        return;
    case DropKind::Door32:
        ReadDoor32File(File.Path, Info);
        return;
    case DropKind::DoorSys:
        ReadDoorSysFile(File.Path, Info);
        return;
    }
}
