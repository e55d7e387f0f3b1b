#include "store/journal_recovery.h"

#include <algorithm>
#include <string>
#include <vector>

#include "platform/os/files.h"
#include "platform/os/run_error.h"
#include "store/journal_users.h"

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

// Finishes one entry left by a run that ended inside its bracket.
void Finish(const JournalEntry& E, const JournalReport& Report) {
    std::string Shown = FileReportPath(E.Path);
    switch (E.Kind) {
    case JournalKind::Write: {
        PlatformFile File = FileOpen(E.Path, FileMode::ReadWrite);
        std::uint64_t Size = FileSize(File);
        std::string Now;
        if (Size > E.Offset) {
            Now.resize(
                static_cast<std::size_t>(std::min<std::uint64_t>(E.New.size(), Size - E.Offset)));
            FileReadAt(File, E.Offset, reinterpret_cast<std::uint8_t*>(Now.data()), Now.size());
        }
        switch (JournalWriteState(E, Now, Size)) {
        case JournalState::Done:
            break;
        case JournalState::Undone:
            FileWriteAt(File, E.Offset, reinterpret_cast<const std::uint8_t*>(E.New.data()),
                        E.New.size());
            break;
        case JournalState::Changed:
            Tell(Report, std::string(JournalFileName) + ": " + Shown + " at byte " +
                             std::to_string(E.Offset) + " was changed since, left alone");
            break;
        }
        FileClose(File);
        break;
    }
    case JournalKind::Append: {
        std::string Bytes = FileIsRegular(E.Path) ? FileReadAll(E.Path) : "";
        std::string_view From =
            E.Offset <= Bytes.size() ? std::string_view(Bytes).substr(E.Offset) : "";
        std::string_view Line = E.New;
        // The line itself, without what went before it to start a line.
        while (!Line.empty() && (Line[0] == '\r' || Line[0] == '\n')) {
            Line.remove_prefix(1);
        }
        if (JournalAppendState(E, From, std::string_view(Bytes).ends_with(Line)) ==
            JournalState::Done) {
            break;
        }
        if (E.Offset <= Bytes.size() && Bytes.size() - E.Offset < E.New.size() &&
            std::string_view(E.New).starts_with(From)) {
            // The append was cut short: its rest.
            JournalAppendNow(E.Path, std::string_view(E.New).substr(From.size()));
        } else {
            JournalAppendNow(E.Path,
                             JournalLineStart(JournalLastByteOf(E.Path)) + std::string(Line));
        }
        break;
    }
    case JournalKind::Move: {
        bool From = FileIsRegular(E.Path), To = FileIsRegular(E.Target);
        if (From && !To) {
            FileRename(E.Path, E.Target);
        } else if (From && To) {
            Tell(Report, std::string(JournalFileName) + ": " + Shown + " not moved, " +
                             FileReportPath(E.Target) + " is taken, left alone");
        }
        break;
    }
    case JournalKind::Erase:
        if (FileIsRegular(E.Path)) {
            FileErase(E.Path);
        }
        break;
    case JournalKind::UserActivate:
    case JournalKind::UserDisable:
        // Made again only while the user still holds the status he had:
        // what the sysop did to him since stands.
        switch (JournalUserStateNow(E)) {
        case JournalState::Done:
            break;
        case JournalState::Undone:
            JournalMakeUserChange(E);
            break;
        case JournalState::Changed:
            Tell(Report, std::string(JournalFileName) + ": ENiGMA\xab user " +
                             std::to_string(E.Offset) + " in " + Shown +
                             " was changed since, left alone");
            break;
        }
        break;
    }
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
    for (const JournalEntry& E : Entries) {
        Finish(E, Report);
    }
    FileErase(Path);
}

bool JournalPending(const JournalPlace& Place) {
    // A board without a DataDir of its own names no journal. The door makes
    // the journal under its own name alone: every hold of the lock asks, and
    // no directory need be read to answer.
    return !Place.Dir.empty() && FileIsRegularNamed(Place.Dir, JournalFileName);
}
