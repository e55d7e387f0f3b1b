#include "config/config.h"

#include <cstdint>
#include <string>

#include "platform/os/drives.h"
#include "platform/os/run_error.h"
#include "platform/os/text_file.h"

namespace {

std::int16_t ReadConfigNumber(TextFile& File) {
    return static_cast<std::int16_t>(TextReadNumberLine(File, INT16_MIN, INT16_MAX));
}

// A yes/no switch: only the line's first character counts, in either case.
// An empty or missing line is a no.
bool ReadConfigSwitch(TextFile& File) {
    char Ch = TextReadCharLine(File);
    return Ch == 'Y' || Ch == 'y';
}

// The vote thresholds are compared with byte counters: a value that no
// counter can reach or that every counter passes is a mistake in the file,
// told at once rather than acted on by every vote.
std::int16_t ReadThreshold(TextFile& File, int Line, std::string_view What) {
    std::int16_t Value = ReadConfigNumber(File);
    if (Value < 0 || Value > 255) {
        RunError(DosRangeError, "QUORIX.CFG line " + std::to_string(Line) + ": the " +
                                    std::string(What) + " threshold " + std::to_string(Value) +
                                    " is not 0 to 255");
    }
    return Value;
}

// A directory of a board moved from DOS ("C:\RG\DATA\") on the Linux
// directory that stands for its drive.
std::string MapDrive(const std::string& Dir, const DriveRoots& Drives, int Line) {
    std::string Mapped;
    if (!DriveMapPath(Dir, Drives, Mapped)) {
        RunError(DosInvalidDrive, "QUORIX.CFG line " + std::to_string(Line) + " (" + Dir +
                                      "): drive " + DriveLetterOf(Dir) + ": has no " +
                                      DriveSettingName(DriveLetterOf(Dir)) + " setting");
    }
    return Mapped;
}

} // namespace

std::string DirectoryOf(std::string_view Line) {
    // Both "\" and "/" end a directory: the sysop may write either on Linux.
    // A line without any separator names no directory at all; it is taken
    // as the current directory (the empty text).
    std::size_t Last = Line.find_last_of("\\/");
    if (Last == std::string_view::npos) {
        return "";
    }
    return std::string(Line.substr(0, Last + 1));
}

DoorConfig LoadConfig(const DriveRoots& Drives) {
    // One setting a line; whatever follows line 12 is not read. A file that
    // ends early leaves numbers at 0, the profile letter at the end-of-file
    // character and both switches off.
    DoorConfig Config;
    BoardDirs& Dirs = Config.Dirs;
    DoorRules& Rules = Config.Rules;
    TextFile Cfg = TextOpen("QUORIX.CFG", TextLineEnds::Any);
    Dirs.DataDir = TextReadLine(Cfg);
    Dirs.ScreenDir = TextReadLine(Cfg);
    Dirs.KeepDir = TextReadLine(Cfg);
    Dirs.HostSystemDir = TextReadLine(Cfg);
    Dirs.HostDataDir = TextReadLine(Cfg);
    Dirs.DropDir = TextReadLine(Cfg);
    Rules.YesThreshold = ReadThreshold(Cfg, 7, "YES");
    Rules.NoThreshold = ReadThreshold(Cfg, 8, "NO");
    Rules.NewUserLevel = ReadConfigNumber(Cfg);
    Rules.ProfileLetter = TextReadCharLine(Cfg); // kept as written, not upper-cased
    Rules.WaitForCallback = ReadConfigSwitch(Cfg);
    Rules.EnforceBlacklist = ReadConfigSwitch(Cfg);

    int Line = 0;
    for (std::string* Dir : {&Dirs.DataDir, &Dirs.ScreenDir, &Dirs.KeepDir, &Dirs.HostSystemDir,
                             &Dirs.HostDataDir, &Dirs.DropDir}) {
        *Dir = MapDrive(DirectoryOf(*Dir), Drives, ++Line);
    }
    return Config;
}
