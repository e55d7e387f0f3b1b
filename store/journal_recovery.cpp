#include "store/journal_recovery.h"

#include <cstdio>
#include <ctime>
#include <string>
#include <sys/stat.h>
#include <vector>

#include "platform/os/files.h"
#include "platform/os/run_error.h"
#include "store/journal_kinds.h"

namespace {

void Tell(const JournalReport& Report, const std::string& Message) {
    // An empty std::function throws when called, so a caller without a report is served by this
    // test.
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
    FileSyncDirectoryOf(Place.Dir + Name);
    Tell(Report,
         std::string(JournalFileName) + " not applied, " + Why + ": moved aside as " + Name);
}

// When the journal was written, on the local clock as the log counts it.
std::string WrittenAt(const std::string& Path) {
    struct stat Info {};
    if (::stat(FileDiskPath(Path).c_str(), &Info) != 0) {
        return "an unknown time";
    }
    std::tm Local{};
    const std::time_t Time = Info.st_mtime;
    localtime_r(&Time, &Local);
    char Text[96];
    std::snprintf(Text, sizeof Text, "%02d/%02d/%04d %02d:%02d", Local.tm_mon + 1, Local.tm_mday,
                  Local.tm_year + 1900, Local.tm_hour, Local.tm_min);
    return Text;
}

} // namespace

void JournalRecover(const JournalPlace& Place, const JournalReport& Report) {
    if (!JournalPending(Place)) {
        return;
    }
    const std::string Path = JournalPath(Place);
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
    const std::string When = WrittenAt(Path);
    JournalMakeEntries(Entries, [&Place, &Report](const JournalEntry& E) {
        JournalKindOf(E.Kind)->Finish(E, Place, Report);
    });
    JournalSyncEntries(Entries);
    FileErase(Path);
    // The sysop learns that a call was cut short and finished, and when.
    Tell(Report, "finished the changes of an interrupted call of " + When);
}

bool JournalPending(const JournalPlace& Place) {
    // A board without a DataDir of its own names no journal. The door makes
    // the journal under its own name alone: every hold of the lock asks, and
    // no directory need be read to answer.
    return !Place.Dir.empty() && FileIsRegularNamed(Place.Dir, JournalFileName);
}
