#include "store/journal_recovery.h"

#include <string>
#include <vector>

#include "platform/os/files.h"
#include "platform/os/run_error.h"
#include "store/journal_kinds.h"

namespace {

void Tell(const JournalReport& Report, const std::string& Message) {
    if (Report) {
        Report(Message);
    }
}

void MoveAside(const JournalPlace& Place, const std::string& Path, const std::string& Why,
               const JournalReport& Report) {
    std::string Name = "QUORIX.BAD";
    for (unsigned N = 1; FileIsRegular(Place.Dir + Name); ++N) {
        std::string Digits = std::to_string(N);
        Name = "QUORIX.B" + std::string(Digits.size() < 2 ? "A" : "") + Digits;
        if (Digits.size() > 2) {
            RunError(DosAccessDenied, "journal " + FileReportPath(Path) +
                                          " cannot be moved aside: QUORIX.BAD to QUORIX.B99 taken");
        }
    }
    FileRename(Path, Place.Dir + Name);
    Tell(Report,
         std::string(JournalFileName) + " not applied, " + Why + ": moved aside as " + Name);
}

} // namespace

void JournalRecover(const JournalPlace& Place, const JournalReport& Report) {
    const std::string Path = JournalPath(Place);
    if (!FileIsRegular(Path)) {
        return;
    }
    std::vector<JournalEntry> Entries;
    if (!JournalParse(FileReadAll(Path), Entries)) {
        MoveAside(Place, Path, "it is torn or not a journal of this door", Report);
        return;
    }
    std::string Why = JournalUnusable(Entries, Place, JournalBoardCheck::Inside);
    if (!Why.empty()) {
        MoveAside(Place, Path, Why, Report);
        return;
    }
    for (const JournalEntry& E : Entries) {
        JournalKindOf(E.Kind)->Finish(E, Place, Report);
    }
    FileErase(Path);
}

bool JournalPending(const JournalPlace& Place) {
    // A board without a DataDir of its own names no journal.
    return !Place.Dir.empty() && FileIsRegular(JournalPath(Place));
}
