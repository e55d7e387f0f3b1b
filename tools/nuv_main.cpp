// quorix-nuv: the NUV file for the sysop, read-only. Run in the directory
// of QUORIX.CFG, as the door is:
//   quorix-nuv [--wide]             one line per record (within 80 columns,
//                                   or every column in full)
//   quorix-nuv --record N           record N in full (--colour: comments in colour)
//   quorix-nuv --json [--record N]  the same for scripts
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "nuv/screens.h"
#include "platform/os/console_locale.h"
#include "platform/os/exit_chain.h"
#include "platform/os/files.h"
#include "store/answer_files.h"
#include "store/board_lock.h"
#include "store/door_setup.h"
#include "store/journal_recovery.h"
#include "store/nuv_record.h"
#include "tools/nuv_listing.h"

namespace {

constexpr const char* Usage =
    "usage: quorix-nuv [--wide] [--record N] [--json] [--colour]\n"
    "Shows the NUV file of the board whose QUORIX.CFG is in the current directory.\n"
    "  --wide      the table's every column in full (118 columns and more)\n"
    "  --record N  record N in full: its votes beside the thresholds, voters, comments\n"
    "  --json      the same as JSON, for scripts\n"
    "  --colour    comments with their colour codes\n"
    "  --help      this text\n"
    "  --version   the version\n";

struct NuvArgs {
    std::uint32_t Record = 0; // 0: every record
    bool Json = false;
    NuvListWidth Width = NuvListWidth::Narrow;
    NuvListColour Colour = NuvListColour::Strip;
    bool Help = false;
    bool Version = false;
};

// "" when the command line is good; else what is wrong with it.
std::string ParseArgs(int Argc, char** Argv, NuvArgs& Args) {
    for (int I = 1; I < Argc; ++I) {
        std::string Arg = Argv[I];
        if (Arg == "--json") {
            Args.Json = true;
        } else if (Arg == "--wide") {
            Args.Width = NuvListWidth::Wide;
        } else if (Arg == "--colour" || Arg == "--color") {
            Args.Colour = NuvListColour::Show;
        } else if (Arg == "--help" || Arg == "-h") {
            Args.Help = true;
        } else if (Arg == "--version") {
            Args.Version = true;
        } else if (Arg == "--record") {
            if (I + 1 >= Argc) {
                return "--record needs a record number";
            }
            char* End = nullptr;
            unsigned long N = std::strtoul(Argv[++I], &End, 10);
            if (*Argv[I] == '\0' || *End != '\0' || N == 0 || N > NuvMaxRecords) {
                return std::string("--record takes a number from 1 to 255, not ") + Argv[I];
            }
            Args.Record = static_cast<std::uint32_t>(N);
        } else {
            return "unknown argument " + Arg;
        }
    }
    return "";
}

// Every record and whether its answer file is in DataDir, read in one hold
// of the node lock so that no node changes the file half-way. A journal
// waiting to be applied is the door's to finish: this tool never writes,
// and shows the records as they stand. False when there is no NUV file.
bool ReadEntries(const Board& Board, std::vector<NuvListEntry>& Entries) {
    const int VotesPerVoter = VoteScreenVotesPerVoter(Board);
    BoardLock Lock(Board, JournalRecovery::Leave);
    NuvFile File;
    if (!NuvOpenForReading(Lock, File)) {
        return false;
    }
    std::uint32_t Number = 0;
    for (NuvRecord& Record : NuvReadRest(File)) {
        NuvListEntry Entry;
        Entry.Number = ++Number;
        Entry.VotesPerVoter = VotesPerVoter;
        // Only a name of the application's own form, in DataDir itself, is
        // an answer file the door would show.
        const bool Plain = AnswerFileNameIsPlain(Record.InfoFileName);
        Entry.AnswerFilePresent = Plain && FileIsRegular(Board.DataDir + Record.InfoFileName);
        // A validated case's answers go to KeepDir.
        Entry.AnswerFileKept = Plain && !Entry.AnswerFilePresent && Record.Validated &&
                               FileIsRegular(Board.KeepDir + Record.InfoFileName);
        Entry.Record = std::move(Record);
        Entries.push_back(std::move(Entry));
    }
    return true;
}

void Print(const std::string& Text) {
    std::fwrite(Text.data(), 1, Text.size(), stdout);
}

int Run(const NuvArgs& Args) {
    // UTF-8 as the door's local screen tells it, from the locale variables.
    const NuvListCharset Charset =
        EnvironmentLocaleUtf8() ? NuvListCharset::Utf8 : NuvListCharset::Cp437;
    const DoorSetup Setup = LoadDoorSetup();
    const Board& B = Setup.Files;
    if (JournalPending(B.Journal)) {
        std::fprintf(stderr,
                     "quorix-nuv: %s waits to be applied by the door's next run; the records "
                     "are shown as they stand\n",
                     FileReportPath(FileDiskPath(JournalPath(B.Journal))).c_str());
    }
    const NuvListThresholds Thresholds{Setup.Rules.YesThreshold, Setup.Rules.NoThreshold};
    std::vector<NuvListEntry> Entries;
    if (!ReadEntries(B, Entries) && !Args.Json && Args.Record == 0) {
        Print("No NUV file yet: " + FileReportPath(FileDiskPath(B.NuvFile)) + "\n");
        return 0;
    }
    const std::uint32_t Count = static_cast<std::uint32_t>(Entries.size());
    if (Args.Record == 0) {
        Print(Args.Json ? NuvListTableJson(Entries, Thresholds)
                        : NuvListTable(Entries, Charset, Args.Width));
        return 0;
    }
    if (Args.Record > Count) {
        std::fprintf(stderr, "quorix-nuv: there is no record %u; the NUV file holds %u\n",
                     Args.Record, Count);
        return 1;
    }
    const NuvListEntry& Entry = Entries[Args.Record - 1];
    Print(Args.Json ? NuvListRecordJson(Entry, Args.Colour, Thresholds)
                    : NuvListRecord(Entry, Count, Args.Colour, Charset, Thresholds));
    return 0;
}

} // namespace

int main(int Argc, char** Argv) {
    // A tool's errors go where a script or cron sees them.
    HaltReportTo(HaltReport::StandardError, "quorix-nuv");
    NuvArgs Args;
    const std::string Wrong = ParseArgs(Argc, Argv, Args);
    if (!Wrong.empty()) {
        std::fprintf(stderr, "quorix-nuv: %s (quorix-nuv --help lists the options)\n",
                     Wrong.c_str());
        return 2;
    }
    if (Args.Help || Args.Version) {
        std::fputs(Args.Help ? Usage : "quorix-nuv " QUORIX_VERSION "\n", stdout);
        return 0;
    }
    int Code = Run(Args);
    std::fflush(stdout);
    Halt(Code);
}
