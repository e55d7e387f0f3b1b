#include "shell/entry.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>
#include <unistd.h>
#include <vector>

#include "call/ending.h"
#include "call/lifecycle.h"
#include "nuv/application.h"
#include "nuv/callback.h"
#include "nuv/maintenance.h"
#include "nuv/sysop_commands.h"
#include "nuv/voting.h"
#include "platform/os/ascii_case.h"
#include "platform/os/console.h"
#include "platform/os/console_locale.h"
#include "platform/os/cp437.h"
#include "platform/os/exit_chain.h"
#include "platform/os/files.h"
#include "platform/os/text_file.h"
#include "platform/pc/desqview.h"
#include "serial/port.h"
#include "shell/board_check.h"
#include "shell/command_line.h"
#include "shell/maintenance_summary.h"
#include "store/activity_log.h"
#include "store/door_setup.h"
#include "store/enigma_users.h"
#include "term/door_output.h"

namespace {

// One line of the usage screen: the text after Indent blanks, filled up with
// blanks to Width characters.
struct UsageRow {
    std::uint8_t Indent;
    std::string_view Text;
    std::uint8_t Width;
};

constexpr std::uint8_t UsageWidth = 65;

constexpr UsageRow UsageRows[] = {
    {0, "", UsageWidth},
    {0, "", UsageWidth},
    {0, "", UsageWidth},
    {0, "", UsageWidth},
    {7, "Command line paramaters:", UsageWidth},
    {0, "", UsageWidth},
    {9, "/V   Vote on current users in limbo", UsageWidth},
    {0, "", UsageWidth},
    {9, "/N   Fill out new user app", UsageWidth},
    {0, "", UsageWidth},
    {9, "/C   Check for access or if voted on", UsageWidth},
    {0, "", UsageWidth},
    {9, "/M   Maintanece checks users in limbo", UsageWidth},
    {0, "", UsageWidth},
    // The one line with a TAB in it, and six characters shorter.
    {9, "/D [FileName]    \t", 59},
    {14, "Display an ansi containing RG Pipe Codes", UsageWidth},
    {0, "", UsageWidth},
    {7, "NOTE:  Maintanence need not be run daily but is just", UsageWidth},
    {14, "a fixer for any wierd problems one may get", UsageWidth},
    {0, "", UsageWidth},
    {0, "", UsageWidth},
    {0, "", UsageWidth},
    {7, "Works for renegade 12-25 on up.", UsageWidth},
};

// The mode parameter as the door reads it: at most 255 characters, a to z
// upper-cased.
std::string ModeParameter(const char* Arg) {
    std::string Param = CutText(Arg);
    for (char& Ch : Param) {
        Ch = AsciiUpper(Ch);
    }
    return Param;
}

// The summary goes where the sysop sees it: the local screen, or, when there
// is none (a cron job), standard output, which cron mails.
void ShowMaintenanceSummary(const MaintenanceCounts& Counts) {
    // Standard output sent elsewhere (quorix /M > file, x=$(quorix /M))
    // takes the lines even with a terminal there.
    const bool Screen = LocalConsoleShown() && ::isatty(STDOUT_FILENO) == 1;
    for (const std::string& Line : MaintenanceSummary(Counts)) {
        if (Screen) {
            ConsoleWriteLine(Line);
        } else {
            std::fputs((Line + "\n").c_str(), stdout);
        }
    }
    std::fflush(stdout);
}

int RunMaintenanceMode() {
    ConsoleWriteLine("");
    ConsoleWriteLine("QUORIX Maintanence being run... please wait this will only take a second");
    const DoorSetup Setup = LoadDoorSetup();
    LogRecordStops(Setup.Files);
    ShowMaintenanceSummary(RunMaintenance(Setup.Files, Setup.Rules, MaintenancePass::Sysop));
    return 0;
}

CallEnding RunWorkflow(char Mode, const DoorSetup& Setup, Call& Call) {
    switch (Mode) {
    case 'V':
        return RunVoting(Setup.Files, Setup.Rules, Call);
    case 'C':
        return RunCallbackCheck(Setup.Files, Setup.Rules, Call);
    default:
        return RunApplication(Setup.Files, Setup.Rules, Call);
    }
}

// A door call: its keys are the door's before anything is loaded; the
// entry owns the board and the call, and ends the call as its workflow
// says.
int RunDoorCall(char Mode, const std::string& Drop) {
    BeginDoorCall();
    DoorSetup Setup = LoadDoorSetup();
    Setup.Files.DropPath = Drop;
    LogRecordStops(Setup.Files);
    Call C = StartDoor(Mode, Setup.Files, Setup.Prompts, Setup.Settings);
    // A decision that waits for ENiGMA½'s database tells the caller why his
    // line is quiet.
    EnigmaSetBusyNotice([&C] { DoorWrite(C.Line, std::string(EnigmaBusyText)); });
    const int Exit = EndCall(Setup.Files, C, RunWorkflow(Mode, Setup, C));
    EnigmaSetBusyNotice({});
    return Exit;
}

// A sysop's command on one case: the board loaded as every mode loads it,
// one line out, exit code 0 when it was done and 1 when nothing was.
int RunSysopMode(SysopCommand Command, const std::vector<std::string>& Args) {
    // The name may come as one word in quotes or as the words of it.
    std::string Name;
    for (std::size_t I = 1; I < Args.size(); ++I) {
        Name += (I == 1 ? "" : " ") + Args[I];
    }
    // At a UTF-8 terminal the name is typed, and shown, as quorix-nuv shows
    // it there: the NUV file holds it in code page 437.
    const bool Utf8 = EnvironmentLocaleUtf8();
    if (std::optional<std::string> Stored = Utf8 ? Utf8ToCp437(Name) : std::nullopt) {
        Name = *Stored;
    }
    const DoorSetup Setup = LoadDoorSetup();
    LogRecordStops(Setup.Files);
    const SysopOutcome Outcome = RunSysopCommand(Setup.Files, Setup.Rules, Command, Name);
    const std::string Line = Utf8 ? Cp437StrayToUtf8(Outcome.Line) : Outcome.Line;
    if (Outcome.ExitCode == 0) {
        std::fputs((Line + "\n").c_str(), stdout);
    } else {
        std::fputs(("quorix: " + Line + "\n").c_str(), stderr);
    }
    std::fflush(stdout);
    return Outcome.ExitCode;
}

} // namespace

void ShowUsage() {
    for (const UsageRow& Row : UsageRows) {
        std::string Line(Row.Indent, ' ');
        Line += Row.Text;
        if (Line.size() < Row.Width) {
            Line.append(Row.Width - Line.size(), ' ');
        }
        ConsoleWriteLine(Line);
    }
}

int DisplayPipeFile(std::string_view FileName) {
    if (FindFile(FileName, "").empty()) {
        return 0;
    }
    // The display is the sysop's alone: no port is opened in this mode.
    const DoorLine Local;
    TextFile File = TextOpen(FileName, TextLineEnds::Cr);
    do {
        DoorWrite(Local, "\r\n");
        std::string Line = TextReadLine(File);
        DoorWrite(Local, ExpandPipeCodes(Line));
    } while (!TextEof(File));
    DoorWrite(Local, "\r\n");
    SetConsoleColour(15, 0);
    return 0;
}

int QuorixMain(int Argc, char** Argv) {
    if (Argc == 2 && std::string_view(Argv[1]) == "--version") {
        std::fputs("quorix " QUORIX_VERSION "\n", stdout);
        return 0;
    }
    if (Argc == 2 && std::string_view(Argv[1]) == "--help") {
        std::fputs(HelpText, stdout);
        return 0;
    }
    const CommandLine Line = ReadCommandLine(std::vector<std::string>(Argv + 1, Argv + Argc));
    if (!Line.Wrong.empty()) {
        std::fprintf(stderr, "quorix: %s (quorix --help lists the options)\n", Line.Wrong.c_str());
        return 2;
    }
    // Before the mode letter: the check is no mode and runs no door call.
    if (Line.Check) {
        return RunBoardCheck(Line.Drop);
    }
    // The sysop's commands on one case run no door call either.
    if (!Line.Rest.empty()) {
        if (std::optional<SysopCommand> Command = SysopCommandOf(Line.Rest.front())) {
            if (Line.Rest.size() < 2) {
                std::fprintf(stderr,
                             "quorix: %s takes the name of a case (quorix --help lists the "
                             "options)\n",
                             SysopCommandWord(*Command).c_str());
                return 2;
            }
            return RunSysopMode(*Command, Line.Rest);
        }
    }
    PortInstallExitHook();
    // The DESQview module's own start-up check, then the entry's.
    DvDetect();
    DvPresent = DvDetect();
    if (DvPresent) {
        DvShowBanner();
    }

    const std::vector<std::string>& Args = Line.Rest;
    std::string Param = !Args.empty() ? ModeParameter(Args[0].c_str()) : "";
    char Letter = Param.size() >= 2 ? Param[1] : '\0';
    switch (Letter) {
    case 'N':
    case 'V':
    case 'C':
        return RunDoorCall(Letter, Line.Drop);
    case 'M':
        return RunMaintenanceMode();
    case 'D':
        return DisplayPipeFile(Args.size() >= 2 ? CutText(Args[1]) : "");
    default:
        ShowUsage();
        return 0;
    }
}
