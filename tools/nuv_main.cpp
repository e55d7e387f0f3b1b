// quorix-nuv: the NUV file for the sysop, read-only. Run in the directory
// of QUORIX.CFG, as the door is:
//   quorix-nuv                      one line per record
//   quorix-nuv --record N           record N in full (--colour: comments in colour)
//   quorix-nuv --json [--record N]  the same for scripts
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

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

constexpr const char* Usage = "usage: quorix-nuv [--record N] [--json] [--colour]\n"
                              "Run it in the directory of the board's QUORIX.CFG.\n";

struct NuvArgs {
    std::uint32_t Record = 0; // 0: every record
    bool Json = false;
    NuvListColour Colour = NuvListColour::Strip;
};

bool ParseArgs(int Argc, char** Argv, NuvArgs& Args) {
    for (int I = 1; I < Argc; ++I) {
        std::string Arg = Argv[I];
        if (Arg == "--json") {
            Args.Json = true;
        } else if (Arg == "--colour" || Arg == "--color") {
            Args.Colour = NuvListColour::Show;
        } else if (Arg == "--record" && I + 1 < Argc) {
            char* End = nullptr;
            unsigned long N = std::strtoul(Argv[++I], &End, 10);
            if (*Argv[I] == '\0' || *End != '\0' || N == 0 || N > NuvMaxRecords) {
                return false;
            }
            Args.Record = static_cast<std::uint32_t>(N);
        } else {
            return false;
        }
    }
    return true;
}

// Every record and whether its answer file is in DataDir, read in one hold
// of the node lock so that no node changes the file half-way. A journal
// waiting to be applied is the door's to finish: this tool never writes,
// and shows the records as they stand. False when there is no NUV file.
bool ReadEntries(const Board& Board, std::vector<NuvListEntry>& Entries) {
    BoardLock Lock(Board, JournalRecovery::Leave);
    NuvFile File;
    if (!NuvOpenForReading(Lock, File)) {
        return false;
    }
    std::uint32_t Number = 0;
    for (NuvRecord& Record : NuvReadRest(File)) {
        NuvListEntry Entry;
        Entry.Number = ++Number;
        // Only a name of the application's own form, in DataDir itself, is
        // an answer file the door would show.
        Entry.AnswerFilePresent = AnswerFileNameIsPlain(Record.InfoFileName) &&
                                  FileIsRegular(Board.DataDir + Record.InfoFileName);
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
        ConsoleLocaleUtf8(std::getenv("LC_ALL"), std::getenv("LC_CTYPE"), std::getenv("LANG"))
            ? NuvListCharset::Utf8
            : NuvListCharset::Cp437;
    const Board B = LoadDoorSetup().Files;
    if (JournalPending(B.Journal)) {
        std::fprintf(stderr,
                     "quorix-nuv: %s waits to be applied by the door's next run; the records "
                     "are shown as they stand\n",
                     FileReportPath(FileDiskPath(JournalPath(B.Journal))).c_str());
    }
    std::vector<NuvListEntry> Entries;
    if (!ReadEntries(B, Entries) && !Args.Json && Args.Record == 0) {
        Print("No NUV file yet: " + FileReportPath(FileDiskPath(B.NuvFile)) + "\n");
        return 0;
    }
    const std::uint32_t Count = static_cast<std::uint32_t>(Entries.size());
    if (Args.Record == 0) {
        Print(Args.Json ? NuvListTableJson(Entries) : NuvListTable(Entries, Charset));
        return 0;
    }
    if (Args.Record > Count) {
        std::fprintf(stderr, "quorix-nuv: there is no record %u; the NUV file holds %u\n",
                     Args.Record, Count);
        return 1;
    }
    const NuvListEntry& Entry = Entries[Args.Record - 1];
    Print(Args.Json ? NuvListRecordJson(Entry, Args.Colour)
                    : NuvListRecord(Entry, Count, Args.Colour, Charset));
    return 0;
}

} // namespace

int main(int Argc, char** Argv) {
    NuvArgs Args;
    if (!ParseArgs(Argc, Argv, Args)) {
        std::fputs(Usage, stderr);
        return 2;
    }
    int Code = Run(Args);
    std::fflush(stdout);
    Halt(Code);
}
