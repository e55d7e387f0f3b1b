#include "config/config.h"

#include <cstdint>
#include <string>

#include "platform/os/drives.h"
#include "platform/os/run_error.h"
#include "platform/os/text_file.h"
#include "store/activity_log.h"
#include "store/critical.h"
#include "store/host_records.h"
#include "store/node_lock.h"
#include "store/write_journal.h"
#include "term/door_output.h"

DoorConfigRecord DoorConfig;
std::string PausePrompt;
std::string ContinuePrompt;
std::array<std::string, PromptCount + 1> PromptTable;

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
std::string MapDrive(const std::string& Dir, int Line) {
    std::string Mapped;
    if (!DriveMapPath(Dir, Mapped)) {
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

void LoadConfig(DoorConfigRecord& Config) {
    // The files read here say which DataDir there is to lock.
    NodeLockForgetDir();
    {
        CriticalSection Section;

        // QUORIX.CFG: one setting a line; whatever follows line 12 is not read.
        // A file that ends early leaves numbers at 0, the profile letter at the
        // end-of-file character and both switches off.
        TextFile Cfg = TextOpen("QUORIX.CFG", TextLineEnds::Any);
        Config.DataDir = TextReadLine(Cfg);
        Config.ScreenDir = TextReadLine(Cfg);
        Config.KeepDir = TextReadLine(Cfg);
        Config.HostSystemDir = TextReadLine(Cfg);
        Config.HostDataDir = TextReadLine(Cfg);
        Config.DropDir = TextReadLine(Cfg);
        Config.YesThreshold = ReadThreshold(Cfg, 7, "YES");
        Config.NoThreshold = ReadThreshold(Cfg, 8, "NO");
        Config.NewUserLevel = ReadConfigNumber(Cfg);
        Config.ProfileLetter = TextReadCharLine(Cfg); // kept as written, not upper-cased
        Config.WaitForCallback = ReadConfigSwitch(Cfg);
        Config.EnforceBlacklist = ReadConfigSwitch(Cfg);

        int Line = 0;
        for (std::string* Dir : {&Config.DataDir, &Config.ScreenDir, &Config.KeepDir,
                                 &Config.HostSystemDir, &Config.HostDataDir, &Config.DropDir}) {
            *Dir = MapDrive(DirectoryOf(*Dir), ++Line);
        }

        HostStringRecord Strings = HostReadStringFile(Config.HostDataDir + "STRING.DAT");
        PausePrompt = HostStringPausePrompt(Strings);
        ContinuePrompt = HostStringContinuePrompt(Strings);
    }
    // Later brackets lock the door's own DataDir.
    NodeLockUseDir(Config.DataDir);
    // A journal changes only the files of this board.
    JournalUseDirs({Config.DataDir, Config.KeepDir, Config.HostDataDir});
    JournalSetReport(&WriteJournalReport);

    PausePrompt = ExpandPipeCodes(PausePrompt);
    ContinuePrompt = ExpandPipeCodes(ContinuePrompt);

    // nuvstr.ans: line n is prompt n. At least one line is always taken (an
    // empty file gives one empty prompt). The table has room for 20 lines;
    // reading stops after the 20th, and prompts past the file's last line
    // stay empty.
    TextFile Prompts = TextOpen(Config.DataDir + "nuvstr.ans", TextLineEnds::Any);
    for (std::string& Entry : PromptTable) {
        Entry.clear();
    }
    int Count = 0;
    do {
        ++Count;
        PromptTable[Count] = TextReadLine(Prompts);
    } while (Count < PromptCount && !TextEof(Prompts));
    for (int N = 1; N <= Count; ++N) {
        PromptTable[N] = ExpandPipeCodes(PromptTable[N]);
    }
}
