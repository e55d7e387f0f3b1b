/*
 * Checks a board's installation without running a call and prints the verdicts as one report,
 * whose findings also give the exit code. The door's own readers do the reading, and while the
 * check runs their halts are turned into exceptions, so that a stop becomes a finding of the item
 * that met it and the next item still runs. One state object passes through the steps: the
 * settings give the drive roots, these let the configuration's directory lines be mapped, and the
 * directories found usable decide which files are looked at later. The order therefore matters:
 * settings, configuration, board paths, drop file, prompts and screens, and then the files the
 * door changes, under the node lock if it could be taken.
 */
#include "shell/board_check.h"

#include <array>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <optional>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>
#include <vector>

#include "config/chain_file.h"
#include "config/config.h"
#include "config/door_settings.h"
#include "config/drop_file.h"
#include "config/prompt_file.h"
#include "platform/line/line_setting.h"
#include "platform/os/console_locale.h"
#include "platform/os/cp437.h"
#include "platform/os/drives.h"
#include "platform/os/exit_chain.h"
#include "platform/os/file_ops.h"
#include "platform/os/files.h"
#include "platform/os/run_error.h"
#include "platform/os/text_file.h"
#include "shell/board_check_rules.h"
#include "shell/settings_check.h"
#include "store/answer_files.h"
#include "store/board.h"
#include "store/board_lock.h"
#include "store/door_setup.h"
#include "store/host_ops.h"
#include "store/host_setting.h"
#include "store/journal_files.h"
#include "store/journal_recovery.h"
#include "store/nuv_record.h"
#include "store/record_bytes.h"
#include "term/template_screen.h"

namespace {

// While the check runs, a stop of the door's readers comes back to the item
// that met it instead of ending the program.
[[noreturn]] void StopHalt(int Code) {
    // Leaving by an exception keeps the noreturn promise: the reader that halted does not go on.
    // This hook receives only a code, so a fixed text stands in for the reason.
    throw CheckStop{Code, "the door ended"};
}
// The first text is dropped and the second becomes the reason. It is copied into a string of its
// own, because the view may point into an object that the unwinding destroys.
[[noreturn]] void StopWithReport(int Code, std::string_view, std::string_view What) {
    throw CheckStop{Code, std::string(What)};
}

// Swaps the process-wide halt table for as long as the object lives. Any reader called outside
// that lifetime halts in the ordinary way, so the object has to outlive every StopIn that is meant
// to catch something.
class StopsComeBack {
  public:
    // Saved takes its copy in the initialiser list, before the body overwrites HaltOps; the other
    // way round the destructor would put the throwing hooks back.
    StopsComeBack() : Saved(HaltOps) {
        HaltOps = {.Halt = StopHalt, .HaltWithReport = StopWithReport};
    }
    ~StopsComeBack() { HaltOps = Saved; }
    // A copy would write its saved table back a second time, at whatever moment it happened to be
    // destroyed.
    StopsComeBack(const StopsComeBack&) = delete;
    StopsComeBack& operator=(const StopsComeBack&) = delete;

  private:
    HaltOpsTable Saved;
};

// Runs Step and hands back the stop that ended it, or nothing when it ran to its end. What Step
// had stored before the stop stays stored, so callers set their success flags as the last act. The
// innermost StopIn catches: an item that wants its own wording wraps the reading itself, and Item
// then sees no stop. Exceptions of other types pass through.
template <class F> std::optional<CheckStop> StopIn(F&& Step) {
    try {
        std::forward<F>(Step)();
    } catch (const CheckStop& Stop) {
        return Stop;
    }
    return std::nullopt;
}

CheckFinding Finding(CheckVerdict Verdict, std::string Item, std::string Text) {
    return {Verdict, std::move(Item), std::move(Text)};
}

PathKind KindOf(const std::string& Path) {
    return CheckPathKind(Path);
}
bool Writable(const std::string& Path, PathKind Kind) {
    return CheckWritable(Path, Kind);
}
std::string Where(const std::string& Path) {
    return CheckWhere(Path);
}

struct DirectoryRole {
    std::string_view Name;
    // What the door writes there; empty where it only reads.
    std::string_view Writes;
};
constexpr std::array<DirectoryRole, 6> DirectoryRoles = {{
    {"DataDir", "quorix.DAT, QUORIX.LOG, BLAKLIST.TXT, the answer files and QUORIX.LCK"},
    {"ScreenDir", ""},
    {"KeepDir", "validated applicants' answer files"},
    {"HostSystemDir", ""},
    // The door writes the host's user files in place, and makes no file
    // here: the host's own items check them for writing below.
    {"HostDataDir", ""},
    {"DropDir", ""},
}};
enum : std::size_t { DataLine, ScreenLine, KeepLine, SystemLine, HostDataLine, DropLine };

// The check's own state: the findings so far, and what the configuration
// gave.
struct Check {
    // Kept in the order in which the items ran.
    std::vector<CheckFinding> Findings;
    // A directory is stored here only after its line has named one that exists, so test the
    // matching Usable entry before building a path from it.
    BoardDirs Dirs;
    // All false at the start. True means that the directory is there, not that it can be written:
    // a write fault is reported, yet the files inside are still read.
    std::array<bool, 6> Usable{};
    DoorRules Rules;
    bool ProfileLetterGood = false;
    // The votes a voter casts on the board's NUVVOTE.ANS.
    int VotesPerVoter = 1;
    // Keeps its default state when the loading of the settings stops; the later steps still
    // consult it.
    DoorSettings Settings;
    DriveRoots Drives;
    // --drop's path: the drop file, or its directory, in DropDir's place.
    std::string Drop;

    void Add(CheckFinding F) { Findings.push_back(std::move(F)); }
    void Add(CheckVerdict Verdict, std::string Item, std::string Text) {
        Add(Finding(Verdict, std::move(Item), std::move(Text)));
    }
    // Runs an item's reading; a stop the item did not expect is its FAIL.
    template <class F> void Item(std::string_view Name, F&& Body) {
        // Findings that Body added before the stop are kept, and the stop's finding follows them.
        // An item can thus leave more than one line, and code after the call runs either way.
        if (std::optional<CheckStop> Stop = StopIn(std::forward<F>(Body))) {
            Add(CheckVerdict::Fail, std::string(Name), CheckStopText(*Stop));
        }
    }
    bool Failed() const {
        // Warnings do not count. The whole list is searched, so a failure among the settings
        // counts here as much as one in QUORIX.CFG.
        for (const CheckFinding& F : Findings) {
            if (F.Verdict == CheckVerdict::Fail) {
                return true;
            }
        }
        return false;
    }
};

// QUORIX.CFG opened afresh at the start of line Line, so that one line's
// stop leaves the next line's reading as the door would make it.
TextFile ConfigAt(int Line) {
    TextFile File = TextOpen("QUORIX.CFG", TextLineEnds::Any);
    TextSkipLines(File, Line - 1);
    return File;
}

std::string ConfigItem(int Line) {
    return "QUORIX.CFG line " + std::to_string(Line);
}

// Each way through the body adds one finding and returns, and the tests run from the text to the
// disk: drive letter, existence, then writing. A line that fails before the directory is known to
// be there leaves its Usable entry false, which makes the later items pass over its files.
void CheckDirectoryLine(Check& C, std::size_t Index) {
    const int Line = static_cast<int>(Index) + 1;
    const DirectoryRole& Role = DirectoryRoles[Index];
    C.Item(ConfigItem(Line), [&] {
        TextFile File = ConfigAt(Line);
        // Asked before the read moves on, so that DirectoryLineOf can tell a line that is absent
        // from one that is there but empty.
        const bool Present = !TextEof(File);
        const std::string Text = TextReadLine(File);
        const DirectoryLineReading Read = DirectoryLineOf(Present, Text);
        std::string Said = std::string(Role.Name) + (Text.empty() ? "" : " " + Text);
        // The line is accepted whatever it holds, before drive and directory are looked at. Usable
        // stays false for it, and CheckDropFile works from C.Drop instead.
        if (Index == DropLine && !C.Drop.empty()) {
            C.Add(CheckVerdict::Ok, ConfigItem(Line),
                  Said + ": not used, --drop names the drop file");
            return;
        }
        std::string Mapped;
        if (!DriveMapPath(Read.Dir, C.Drives, Mapped)) {
            const std::string Setting = DriveSettingName(DriveLetterOf(Read.Dir));
            C.Add(CheckVerdict::Fail, ConfigItem(Line),
                  Said + ": drive " + std::string(1, DriveLetterOf(Read.Dir)) + ": has no " +
                      Setting + " setting (every mode stops at start-up with error 15); set " +
                      Setting +
                      " to the Linux directory of the drive, as the BBS sets it for the door "
                      "(the files in it are not checked)");
            return;
        }
        // The resolved path is shown only when it differs from what the line says: in brackets
        // after the text, or on its own when the line is empty.
        const std::string Shown = Where(Mapped);
        if (Shown != Text) {
            Said += Text.empty() ? " " + Shown : " (" + Shown + ")";
        }
        const PathKind Kind = KindOf(Mapped);
        if (Kind != PathKind::Directory) {
            C.Add(CheckVerdict::Fail, ConfigItem(Line),
                  Said + (Kind == PathKind::Missing ? " does not exist" : " is not a directory") +
                      ": make it, or correct the line (the files in it are not checked)" +
                      (Read.Warning.empty() ? "" : "; " + Read.Warning));
            return;
        }
        // Set before the test for writing, so that a directory this user can only read still has
        // its files checked.
        C.Usable[Index] = true;
        // Index picks the member to fill, so the pointers stand in the order of DirectoryRoles.
        std::string* Dirs[] = {&C.Dirs.DataDir,       &C.Dirs.ScreenDir,   &C.Dirs.KeepDir,
                               &C.Dirs.HostSystemDir, &C.Dirs.HostDataDir, &C.Dirs.DropDir};
        *Dirs[Index] = Mapped;
        if (!Role.Writes.empty()) {
            if (!Writable(Mapped, Kind)) {
                C.Add(CheckVerdict::Fail, ConfigItem(Line),
                      Said + " is not writable by this user: the door writes " +
                          std::string(Role.Writes) + " there; let the BBS's user write it");
                return;
            }
            Said += ", writable";
        }
        if (!Read.Warning.empty()) {
            C.Add(CheckVerdict::Warn, ConfigItem(Line), Said + ": " + Read.Warning);
            return;
        }
        C.Add(CheckVerdict::Ok, ConfigItem(Line), Said);
    });
}

// A stop in reading the number is stored in the result, for the finding functions to word along
// with an absent line. A stop in opening the file lies outside StopIn and goes to the caller's
// Item. The bounds are those of the 16-bit type to which the callers narrow Value.
ConfigNumberReading ReadNumberLine(int Line) {
    ConfigNumberReading Read;
    TextFile File = ConfigAt(Line);
    Read.Present = !TextEof(File);
    Read.Stop = StopIn([&] { Read.Value = TextReadNumberLine(File, INT16_MIN, INT16_MAX); });
    return Read;
}

char ReadCharLine(int Line) {
    TextFile File = ConfigAt(Line);
    return TextReadCharLine(File);
}

// Every line of QUORIX.CFG on its own, read as LoadConfig reads it. False
// when there is no QUORIX.CFG to read.
bool CheckConfig(Check& C) {
    // Tested first because without the file every one of the twelve lines would add the same
    // complaint.
    if (KindOf("QUORIX.CFG") != PathKind::File) {
        C.Add(CheckVerdict::Fail, "QUORIX.CFG",
              "not in " + Where("") +
                  " (every mode stops with error 2): run quorix --check in the directory the "
                  "BBS runs the door in");
        return false;
    }
    bool Read = false;
    C.Item("QUORIX.CFG", [&] {
        for (CheckFinding& F : ConfigShapeFindings(FileReadAll("QUORIX.CFG"))) {
            C.Add(std::move(F));
        }
        // Reached only when the file was read and its shape judged without a stop; otherwise the
        // single lines are not tried.
        Read = true;
    });
    if (!Read) {
        return false;
    }
    for (std::size_t Index = 0; Index < DirectoryRoles.size(); ++Index) {
        CheckDirectoryLine(C, Index);
    }
    C.Item(ConfigItem(7), [&] {
        ConfigNumberReading Yes = ReadNumberLine(7);
        C.Add(ThresholdFinding(7, "YES", Yes));
        // Stored even if the finding is a failure: the check goes on, and the host's items receive
        // these rules later through HostCheckOf.
        C.Rules.YesThreshold = static_cast<std::int16_t>(Yes.Value);
    });
    C.Item(ConfigItem(8), [&] {
        ConfigNumberReading No = ReadNumberLine(8);
        C.Add(ThresholdFinding(8, "NO", No));
        C.Rules.NoThreshold = static_cast<std::int16_t>(No.Value);
    });
    C.Item(ConfigItem(9), [&] {
        ConfigNumberReading Level = ReadNumberLine(9);
        C.Add(NewUserLevelFinding(Level));
        C.Rules.NewUserLevel = static_cast<std::int16_t>(Level.Value);
    });
    C.Item(ConfigItem(10), [&] {
        C.Rules.ProfileLetter = ReadCharLine(10);
        // The host reads the line; a host setting the door cannot read has
        // its own item, and the line is judged as the default host's.
        HostSetting Host;
        (void)SettingsHost(C.Settings, Host);
        // A host may bring its own judgement of this line; a null entry means that the general
        // rule applies.
        const auto Judge = HostOf(Host.Kind).ProfileLine;
        CheckFinding F = Judge != nullptr ? Judge(C.Rules.ProfileLetter)
                                          : ProfileLetterFinding(C.Rules.ProfileLetter);
        // Taken before the next statement moves the finding away.
        C.ProfileLetterGood = F.Verdict == CheckVerdict::Ok;
        C.Add(std::move(F));
    });
    C.Item(ConfigItem(11), [&] {
        const char First = ReadCharLine(11);
        C.Add(SwitchFinding(11, "decisions wait for the applicant's callback", First));
    });
    C.Item(ConfigItem(12), [&] {
        const char First = ReadCharLine(12);
        C.Add(SwitchFinding(12, "blacklisted applicants are refused", First));
        C.Rules.EnforceBlacklist = First == 'Y' || First == 'y';
    });
    // The door's own reading of the file: a stop these lines did not foresee
    // is a fault all the same.
    if (!C.Failed()) {
        if (std::optional<CheckStop> Stop = StopIn([&] { (void)LoadConfig(C.Drives); })) {
            C.Add(CheckVerdict::Fail, "QUORIX.CFG", CheckStopText(*Stop));
        }
    }
    // True means that the lines were read, not that they were good: the rest of the check goes on
    // with whatever directories turned out usable.
    return true;
}

// The line of a remote caller's port as the settings name it, when it can
// be told before the call: a setting the door cannot read, or a device that
// is not there.
std::optional<CheckFinding> PortLineFinding(const DoorSettings& Settings, std::uint16_t Port) {
    const std::string Key = "com" + std::to_string(Port);
    const SettingValue* Value = Settings.Find(Key);
    const std::string Name = Value != nullptr ? SettingShown(Key, *Value) : SettingVariable(Key);
    LineSettingRead Read;
    if (Value != nullptr) {
        Read = ReadLineSetting(Value->Text);
    } else if (Port >= 1 && Port <= 4) {
        // Without a setting, ports 1 to 4 stand for the serial devices counted from 0: port 2
        // becomes /dev/ttyS1. Any other number has no default and is reported as not set.
        Read.Setting.Kind = LineKind::Device;
        Read.Setting.Path = "/dev/ttyS" + std::to_string(Port - 1);
    } else {
        Read.Error = "not set";
    }
    const std::string Ends = ": a remote call ends at once with \"No line for the caller\"";
    if (!Read.Error.empty()) {
        return Finding(CheckVerdict::Fail, Name, Read.Error + Ends);
    }
    // Only absence is judged, and only for a device; other kinds of line are left to the call
    // itself.
    if (Read.Setting.Kind == LineKind::Device && KindOf(Read.Setting.Path) == PathKind::Missing) {
        return Finding(CheckVerdict::Fail, Name, Read.Setting.Path + " is not there" + Ends);
    }
    return std::nullopt;
}

// The drop files Dir holds, in the door's order of preference.
std::vector<std::string> DropFilesIn(const std::string& Dir) {
    // The file name is appended straight to Dir, so Dir has to end in a separator. CheckDropFile
    // adds one to a --drop directory that lacks it.
    std::vector<std::string> Present;
    for (const DropFileName& F : DropFileNames) {
        if (KindOf(Dir + std::string(F.Name)) == PathKind::File) {
            Present.emplace_back(F.Name);
        }
    }
    return Present;
}

void CheckDropFile(Check& C, const Board& B) {
    // With neither --drop nor a usable DropDir there is no place to look, and the configuration
    // line has already had its finding.
    if (C.Drop.empty() && !C.Usable[DropLine]) {
        return;
    }
    C.Item("drop file", [&] {
        std::string Dir = B.DropDir;
        std::string DirName = "DropDir";
        if (!C.Drop.empty()) {
            Dir = C.Drop;
            if (KindOf(C.Drop) == PathKind::Directory) {
                // C.Drop is not empty here, so back() is valid. A backslash is accepted as an
                // ending too, which avoids a doubled separator.
                if (Dir.back() != '/' && Dir.back() != '\\') {
                    Dir += '/';
                }
                DirName = "--drop " + C.Drop;
            } else {
                // The path names a file, or nothing yet. An empty Dir skips the search by name
                // below, and DropFileOf takes the path as given.
                Dir.clear();
            }
        }
        if (!Dir.empty()) {
            const std::vector<std::string> Present = DropFilesIn(Dir);
            if (std::optional<CheckFinding> F = DropFilesFinding(Present, DirName, B.Host.Kind)) {
                C.Add(std::move(*F));
            }
            // An empty directory ends the item after whatever DropFilesFinding had to say; there
            // is no caller to read.
            if (Present.empty()) {
                return;
            }
        }
        DropFile File;
        if (std::optional<CheckStop> Stop = StopIn([&] { File = DropFileOf(B.DropDir, C.Drop); })) {
            C.Add(CheckVerdict::Fail, "drop file",
                  CheckStopText(*Stop) + " at the start of every call");
            return;
        }
        const std::string Name(DropFileNameOf(File.Kind));
        // Only a --drop path that is not a directory can be absent at this point, as a search that
        // found no file has already returned. For this kind of host the absence is normal and
        // counts as OK; for the others the next test makes it a warning.
        if (KindOf(File.Path) != PathKind::File && B.Host.Kind == HostKind::Enigma) {
            C.Add(CheckVerdict::Ok, "drop file",
                  "--drop " + C.Drop + " is not there now: " + std::string(EnigmaDropFileGone));
            return;
        }
        if (KindOf(File.Path) != PathKind::File) {
            C.Add(CheckVerdict::Warn, "drop file",
                  "--drop " + C.Drop +
                      " is not there yet: the BBS writes it for each call (/V, /N and /C stop "
                      "with error 2 without it; /M needs none)");
            return;
        }
        const std::string Used = Where(File.Path);
        CallerRecord Caller;
        // Caught here and not by Item, so that the finding carries the file's own name and says
        // when the door would stop.
        if (std::optional<CheckStop> Stop = StopIn([&] { ReadDropFile(File, Caller); })) {
            C.Add(CheckVerdict::Fail, Name,
                  CheckStopText(*Stop) + " at the start of every call; the BBS writes the file");
        } else if (Caller.UserName.empty()) {
            // The wording follows the format, because the caller's name stands on a different line
            // in each.
            const char* NameLine = File.Kind == DropKind::Chain    ? "line 2 is"
                                   : File.Kind == DropKind::Door32 ? "line 7 is"
                                                                   : "lines 10 and 36 are";
            C.Add(CheckVerdict::Warn, Name,
                  Used + " names no caller (" + NameLine +
                      " empty): the call would run for a nameless caller");
        } else {
            // A baud rate above 0 marks a remote caller: 9600 with ComPort 2 is shown as remote on
            // port 2, while 0 is shown as the local keyboard.
            C.Add(CheckVerdict::Ok, Name,
                  Used + ": caller " + Caller.UserName +
                      (Caller.Baud > 0 ? ", remote, on port " + std::to_string(Caller.ComPort)
                                       : ", at the local keyboard"));
            // CHAIN.TXT's caller is on the port's setting; a device it names
            // that is not there ends every remote call at once.
            if (File.Kind == DropKind::Chain && Caller.Baud > 0) {
                if (std::optional<CheckFinding> F = PortLineFinding(C.Settings, Caller.ComPort)) {
                    C.Add(std::move(*F));
                }
            }
        }
    });
}

// A file every mode reads at start-up.
bool StartUpFileThere(Check& C, const std::string& Name, const std::string& Path,
                      std::string_view Dir) {
    // False means that the failure is already in the list; the caller has only to return.
    if (KindOf(Path) == PathKind::File) {
        return true;
    }
    C.Add(CheckVerdict::Fail, Name,
          Where(Path) + " is not there (every mode stops at start-up with error 2); put it in " +
              std::string(Dir));
    return false;
}

// What the check hands the host for its items.
HostCheck HostCheckOf(Check& C) {
    // The two callbacks hold C by reference, so the result must not outlive it. Rules and flags
    // are copied as they stand now, which is why this is called only after CheckConfig has filled
    // them.
    HostCheck H;
    H.Item = [&C](std::string_view Name, const std::function<void()>& Body) { C.Item(Name, Body); };
    H.Add = [&C](CheckFinding F) { C.Add(std::move(F)); };
    H.Rules = C.Rules;
    H.ProfileLetterGood = C.ProfileLetterGood;
    H.SystemDirUsable = C.Usable[SystemLine];
    H.HostDataDirUsable = C.Usable[HostDataLine];
    return H;
}

void CheckPrompts(Check& C, const Board& B) {
    if (C.Usable[DataLine]) {
        C.Item("nuvstr.ans", [&] {
            if (!StartUpFileThere(C, "nuvstr.ans", B.PromptFile, "DataDir")) {
                return;
            }
            (void)ReadPromptFile(B.PromptFile);
            // Opened afresh so that the count starts at the first line. ReadPromptFile has run
            // before it, so a file that stops the door's reader gets that stop as its finding and
            // no count.
            TextFile File = TextOpen(B.PromptFile, TextLineEnds::Any);
            int Lines = 0;
            for (; !TextEof(File); ++Lines) {
                TextSkipLine(File);
            }
            C.Add(PromptLinesFinding(Lines));
        });
    }
    // Not tied to DataDir: the host's start-up items run even when that directory is unusable, and
    // find the state of their own directories in H.
    if (const auto Items = HostOf(B).CheckStartUp) {
        HostCheck H = HostCheckOf(C);
        Items(H, B);
    }
}

void CheckScreens(Check& C, const Board& B) {
    for (const ScreenUse& Screen : ScreenUses()) {
        const bool InData = Screen.Dir == ScreenDirectory::Data;
        // Each screen depends on its own directory only, so an unusable ScreenDir does not hide
        // the screens kept in DataDir.
        if (!C.Usable[InData ? DataLine : ScreenLine]) {
            continue;
        }
        const std::string Path = (InData ? B.DataDir : B.ScreenDir) + std::string(Screen.Name);
        C.Item(Screen.Name, [&] {
            const bool Present = KindOf(Path) == PathKind::File;
            std::optional<CheckStop> Stop;
            const bool Vote = Screen.Name == "NUVVOTE.ANS";
            if (Present) {
                // The stop is kept for ScreenFinding to weigh together with the screen's role, in
                // place of the plain failure that Item would add. Opening and closing the file
                // shows that this user can read it.
                Stop = StopIn([&] {
                    PlatformFile File = FileOpen(Path, FileMode::ReadOnly);
                    FileClose(File);
                    if (Vote) {
                        // CheckNuvFile judges the records by this number, so the screens have to
                        // be checked before it. It stays 1 when the vote screen is absent or
                        // cannot be read.
                        C.VotesPerVoter = TemplateVotesPerShowing(FileReadAll(Path));
                    }
                });
            }
            CheckFinding Found =
                ScreenFinding(Screen, Present, Stop, C.Rules.EnforceBlacklist, Where(Path));
            if (Vote && Present && !Stop) {
                Found.Text += VotesPerVoterText(C.VotesPerVoter);
            }
            C.Add(std::move(Found));
        });
    }
}

// The lock file: the node lock is taken on it for the reading of the files
// the door changes, when it is there; a check never makes it.
void TakeLock(Check& C, const Board& B, std::optional<BoardLock>& Hold) {
    // Hold belongs to CheckBoard, so a lock taken here outlasts this function. When none is taken,
    // Hold stays empty and the later files are read all the same.
    C.Item("QUORIX.LCK", [&] {
        switch (KindOf(B.LockFile)) {
        case PathKind::Missing:
            C.Add(CheckVerdict::Ok, "QUORIX.LCK",
                  "not made yet: the door makes it in DataDir at its first run (the files below "
                  "were read without it)");
            return;
        case PathKind::Directory:
        case PathKind::Other:
            C.Add(CheckVerdict::Fail, "QUORIX.LCK",
                  Where(B.LockFile) +
                      " is not a file: every group of the door's file work stops with error 5; "
                      "remove what has its name");
            return;
        case PathKind::File:
            break;
        }
        if (std::optional<CheckStop> Stop =
                StopIn([&] { Hold.emplace(B, JournalRecovery::Leave); })) {
            Hold.reset();
            C.Add(CheckVerdict::Fail, "QUORIX.LCK",
                  CheckStopText(*Stop) + "; every node's user must be able to open it for writing");
            return;
        }
        C.Add(CheckVerdict::Ok, "QUORIX.LCK",
              "the node lock was free, and the files below were read under it");
    });
}

void CheckJournal(Check& C, const Board& B) {
    C.Item("QUORIX.JNL", [&] {
        if (!JournalPending(B.Journal)) {
            C.Add(CheckVerdict::Ok, "QUORIX.JNL", "none waiting");
        } else {
            // Read, never applied: that is the door's, under its lock.
            std::vector<JournalEntry> Entries;
            // When the parse fails, Entries is not examined further: Unusable stays empty and the
            // flag alone tells JournalFinding.
            const bool Parsed = JournalParse(FileReadAll(JournalPath(B.Journal)), Entries);
            const std::string Unusable =
                Parsed ? JournalUnusable(Entries, B.Journal, JournalBoardCheck::Inside) : "";
            C.Add(JournalFinding(Parsed, Entries.size(), Unusable));
        }
        // Looked for whether or not a journal is waiting, since the set-aside file is left from an
        // earlier one.
        if (KindOf(B.DataDir + "QUORIX.BAD") == PathKind::File) {
            C.Add(CheckVerdict::Warn, "QUORIX.BAD",
                  "a journal the door could not use was moved aside in DataDir (QUORIX.LOG says "
                  "why): look at what it held, then remove it");
        }
    });
}

// The host's users, read as the door reads them; whether a name is one of
// them, when they could be read whole.
std::optional<std::function<bool(std::string_view)>> CheckHostUsers(Check& C, const Board& B) {
    // No value means that membership is unknown, not that nobody is a user. It is the answer for a
    // host without items of its own, and for one whose items left HasUser unset.
    const auto Items = HostOf(B).CheckUsers;
    if (Items == nullptr) {
        return std::nullopt;
    }
    HostCheck H = HostCheckOf(C);
    Items(H, B);
    return H.HasUser;
}

void CheckNuvFile(Check& C, const Board& B,
                  const std::optional<std::function<bool(std::string_view)>>& Users) {
    C.Item("quorix.DAT", [&] {
        const PathKind Kind = KindOf(B.NuvFile);
        if (Kind == PathKind::Missing) {
            C.Add(CheckVerdict::Ok, "quorix.DAT",
                  "none yet: /M or the first call makes it in DataDir");
            return;
        }
        if (Kind != PathKind::File) {
            C.Add(CheckVerdict::Fail, "quorix.DAT",
                  Where(B.NuvFile) + " is not a file: every pass stops at it; remove what has "
                                     "its name");
            return;
        }
        const std::string Bytes = FileReadAll(B.NuvFile);
        // Has to come before the records are cut: the loop passes NuvCaseOf a pointer without a
        // length, so the size must be a whole number of records.
        if (std::string Fault = NuvFileFault(Bytes.size()); !Fault.empty()) {
            C.Add(CheckVerdict::Fail, "quorix.DAT",
                  Fault + "; the door never writes such a file: restore it from a backup");
            return;
        }
        std::vector<NuvCase> Cases;
        // Three times NuvRecordSize bytes give offsets of 0, 1 and 2 records and so three cases,
        // reported below as records 1 to 3.
        for (std::size_t At = 0; At < Bytes.size(); At += NuvRecordSize) {
            Cases.push_back(NuvCaseOf(reinterpret_cast<const std::uint8_t*>(Bytes.data() + At)));
        }
        // A file that cannot be written is still counted, and its records are still examined
        // below.
        if (!Writable(B.NuvFile, Kind)) {
            C.Add(CheckVerdict::Fail, "quorix.DAT",
                  NuvStateCounts(Cases) +
                      ", not writable by this user: every pass stops with error 5; let the "
                      "BBS's user write it");
        } else {
            C.Add(CheckVerdict::Ok, "quorix.DAT", NuvStateCounts(Cases) + ", writable");
        }
        for (std::size_t I = 0; I < Cases.size(); ++I) {
            const NuvCase& Case = Cases[I];
            // Three answers are possible: yes, no, and no value when the host's users could not be
            // read. NuvRecordFindings can so tell an unknown name from an unanswered question.
            std::optional<bool> InUsers;
            if (Users) {
                InUsers = (*Users)(Case.Name);
            }
            // The tests stop at the first that fails. A closed case is not looked up, and the name
            // from the record must be plain before it is joined to DataDir, so that the file asked
            // about lies in that directory.
            const bool Answers = !Case.Closed && AnswerFileNameIsPlain(Case.InfoFileName) &&
                                 KindOf(B.DataDir + Case.InfoFileName) == PathKind::File;
            for (CheckFinding& F : NuvRecordFindings(static_cast<std::uint32_t>(I + 1), Case,
                                                     InUsers, Answers, C.VotesPerVoter)) {
                C.Add(std::move(F));
            }
        }
    });
}

// A text file the door appends to in DataDir, made when absent.
void CheckAppendedFile(Check& C, const std::string& Name, const std::string& Path,
                       std::string_view Holds) {
    // Absence is no fault here, because the door makes the file itself. Holds completes the
    // sentence about what the door could not write, as in "its activity log".
    C.Item(Name, [&] {
        const PathKind Kind = KindOf(Path);
        if (Kind == PathKind::Missing) {
            C.Add(CheckVerdict::Ok, Name, "none yet: the door makes it in DataDir");
        } else if (Kind != PathKind::File) {
            C.Add(CheckVerdict::Fail, Name,
                  Where(Path) + " is not a file: the door stops with error 5 when it writes " +
                      std::string(Holds) + "; remove what has its name");
        } else if (!Writable(Path, Kind)) {
            C.Add(CheckVerdict::Fail, Name,
                  Where(Path) +
                      " is not writable by this user: the door stops with error 5 "
                      "when it writes " +
                      std::string(Holds) + "; let the BBS's user write it");
        } else {
            C.Add(CheckVerdict::Ok, Name, Where(Path) + ", writable");
        }
    });
}

// Whether the notice's program is there to run, found as execvp finds it.
NotifyProgram NotifyProgramOf(const DoorSettings& Settings) {
    std::vector<std::string> Words;
    // A command that cannot be split, or that has no words, leaves no program to look for. It
    // counts as Found, so that Missing is said only of a program that was really searched for.
    if (!NotifyCommandFrom(Settings.Text("notify"), Words).empty() || Words.empty()) {
        return NotifyProgram::Found;
    }
    const std::string& Program = Words.front();
    // A name with a slash is a path already and is not searched for in PATH.
    if (Program.find('/') != std::string::npos) {
        return ::access(Program.c_str(), X_OK) == 0 ? NotifyProgram::Found : NotifyProgram::Missing;
    }
    const char* Path = std::getenv("PATH");
    std::string_view Dirs = Path != nullptr ? Path : "/usr/bin:/bin";
    while (true) {
        const std::size_t End = Dirs.find(':');
        const std::string Dir(Dirs.substr(0, End));
        // An empty entry stands for the current directory: "/bin::/opt/x" tries /bin, then ".",
        // then /opt/x.
        const std::string Candidate = (Dir.empty() ? "." : Dir) + "/" + Program;
        struct stat Info {};
        // Execute permission alone is not enough, as a directory can have it too; the candidate
        // must also be a regular file.
        if (::stat(Candidate.c_str(), &Info) == 0 && S_ISREG(Info.st_mode) &&
            ::access(Candidate.c_str(), X_OK) == 0) {
            return NotifyProgram::Found;
        }
        // This was the last entry. The test must precede the cut below: npos + 1 wraps to 0,
        // nothing would be removed, and the loop would not end.
        if (End == std::string_view::npos) {
            return NotifyProgram::Missing;
        }
        Dirs.remove_prefix(End + 1);
    }
}

void CheckBoard(Check& C) {
    // The settings come first, as the door reads them first: they map the
    // drives QUORIX.CFG's directories may name.
    bool SettingsRead = false;
    C.Item(std::string(SettingsFileName), [&] {
        C.Settings = LoadSettings();
        C.Drives = SettingsDriveRoots(C.Settings);
        // Set last, so a stop in either step above leaves it false. The check then goes on to
        // QUORIX.CFG with the settings as far as they were stored, but without findings on them
        // and without the host item.
        SettingsRead = true;
    });
    if (SettingsRead) {
        for (CheckFinding& F : SettingsFindings(C.Settings, NotifyProgramOf(C.Settings))) {
            C.Add(std::move(F));
        }
    }
    if (!CheckConfig(C)) {
        return;
    }
    // The host whose users the door's votes act on: each host checks its
    // own files (store/host_ops.h), and no other host's are read.
    HostSetting Host;
    // Unread settings are not asked for a host, and Host keeps its default kind; the board below
    // is built in either case.
    const bool HostGood = SettingsRead && SettingsHost(C.Settings, Host).empty();
    std::optional<Board> Files;
    // Without board paths none of the later items has a file to look at, so a stop here ends the
    // check after its finding.
    C.Item("QUORIX.CFG", [&] { Files = BoardOf(C.Dirs, Host); });
    if (!Files) {
        return;
    }
    const Board& B = *Files;
    // A host with items of its own has its files checked there.
    const bool OwnItems = HostOf(B).CheckUsers != nullptr;
    if (HostGood) {
        C.Item("host", [&] {
            // HostProblem is asked only for a host without items of its own; the others are merely
            // described here, and CheckHostUsers looks at their files later.
            const std::string Problem = OwnItems ? "" : HostProblem(B);
            if (Problem.empty()) {
                C.Add(CheckVerdict::Ok, "host",
                      HostDescription(B) + (OwnItems ? "" : ": can be read and written"));
            } else {
                C.Add(CheckVerdict::Fail, "host", HostDescription(B) + ": " + Problem);
            }
        });
    }
    CheckDropFile(C, B);
    CheckPrompts(C, B);
    CheckScreens(C, B);
    // The files the door changes, read in one hold of the node lock.
    std::optional<BoardLock> Hold;
    // Hold is released when this function returns, after the last reading and before the report is
    // printed.
    if (C.Usable[DataLine]) {
        TakeLock(C, B, Hold);
        CheckJournal(C, B);
    }
    // Read after the lock was tried, so that the users and the records that name them come from
    // the same hold. It runs without a usable DataDir too.
    const std::optional<std::function<bool(std::string_view)>> Users = CheckHostUsers(C, B);
    if (C.Usable[DataLine]) {
        CheckNuvFile(C, B, Users);
        CheckAppendedFile(C, "QUORIX.LOG", B.LogFile, "its activity log");
        CheckAppendedFile(C, "BLAKLIST.TXT", B.BlacklistFile, "a name to the blacklist");
    }
}

} // namespace

int RunBoardCheck(const std::string& Drop) {
    Check C;
    C.Drop = Drop;
    {
        // Lives only in this inner block: the door's halts are back in place before the report is
        // made. C stands outside it and so keeps its findings.
        const StopsComeBack Stops;
        // The outermost catch, for a stop raised between the items; the findings made until then
        // are still reported.
        C.Item("check", [&] { CheckBoard(C); });
    }
    std::string Report = CheckReport(C.Findings);
    // Names from the board's files are code page 437; a UTF-8 terminal
    // shows them as quorix-nuv does, the paths beside them as they are.
    if (EnvironmentLocaleUtf8()) {
        Report = Cp437StrayToUtf8(Report);
    }
    // Written by length, so a zero byte in a name from the board's files does not cut the report
    // short.
    std::fwrite(Report.data(), 1, Report.size(), stdout);
    std::fflush(stdout);
    return CheckExitCode(C.Findings);
}
