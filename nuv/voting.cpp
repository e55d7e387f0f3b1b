#include "nuv/voting.h"

#include <string>

#include "config/config.h"
#include "nuv/maintenance.h"
#include "nuv/screens.h"
#include "nuv/vote_comments.h"
#include "nuv/vote_rules.h"
#include "shell/lifecycle.h"
#include "store/activity_log.h"
#include "store/answer_files.h"
#include "store/critical.h"
#include "store/host_users.h"
#include "store/nuv_record.h"
#include "term/door_output.h"
#include "term/input.h"

namespace {

// The caller's own applications that are still undecided are closed: he is
// a member now. A decided one stays for the callback check, which carries
// out a deletion that is waiting for it.
void CloseOwnRecords() {
    CriticalSection Section;
    NuvFile File;
    NuvOpenCreating(File);
    std::uint32_t Count = NuvRecordCount(File);
    for (std::uint32_t Number = 1; Number <= Count; ++Number) {
        NuvRecord Record = NuvReadNext(File);
        if (VoteIsOwnRecord(Record, CallerName) && VoteIsOpen(Record)) {
            Record.Closed = true;
            NuvSeek(File, Number);
            NuvWrite(File, Record);
        }
    }
    NuvClose(File);
}

void BuildVoteQueue() {
    VoteQueue.clear();
    CriticalSection Section;
    NuvFile File;
    NuvOpenCreating(File);
    std::uint32_t Count = NuvRecordCount(File);
    for (std::uint32_t Number = 1; Number <= Count && VoteQueue.size() < VoteQueueMax; ++Number) {
        NuvRecord Record = NuvReadNext(File);
        if (VoteMayQueue(Record, CallerName)) {
            VoteQueue.push_back({Record.Name, Number});
        }
    }
    NuvClose(File);
}

// The queued applicant's record as it is now; false when it is no longer
// one the caller may vote on (another node decided it, reused its slot, or
// took this caller's vote on it).
bool ReadQueuedApplicant(const VoteQueueEntry& Entry, NuvRecord& Record) {
    CriticalSection Section;
    NuvFile File;
    NuvOpenCreating(File);
    if (!NuvReadAt(File, Entry.Number, Record)) {
        return false;
    }
    NuvClose(File);
    return Record.Name == Entry.Name && VoteIsOpen(Record) && !VoteHasVoted(Record, CallerName);
}

void LogGone(const NuvRecord& Record) {
    WriteLog(Record.Name + " not in user file, removing from NUV");
}

// What the thresholds do to a record that has just taken a vote; the host
// files and the answer file change here, the record's flags in Record.
void ApplyDecision(NuvRecord& Record) {
    const bool Wait = DoorConfig.WaitForCallback;
    VoteDecision Decision = VoteDecide(Record, DoorConfig.YesThreshold, DoorConfig.NoThreshold);
    bool Gone = false;
    if (Decision.Validate) {
        WriteLog(VoteValidatedText(Record));
        if (!ValidateHostUser(Record)) {
            LogGone(Record);
            Gone = true;
            Record.Closed = true;
        } else if (!Wait) {
            DisposeInfoFile(Record.InfoFileName, InfoFileDisposal::Keep);
            Record.Closed = true;
        }
        Record.Validated = true;
    }
    if (Decision.Delete) {
        WriteLog(VoteDeletedText(Record));
        if (!Wait && !Gone) {
            if (!DeleteHostUser(Record.Name, Record.InfoFileName)) {
                LogGone(Record);
            }
            Record.Closed = true;
        }
        Record.Nuked = true;
    }
}

// The caller's vote joined to the record as it is on disk, the thresholds
// applied and the record written back, all in one hold of the node lock.
void StoreVote(const VoteQueueEntry& Entry, const TemplateCast& Cast) {
    CriticalSection Section;
    NuvFile File;
    NuvOpenExisting(File);
    NuvRecord Record;
    if (!NuvReadAt(File, Entry.Number, Record) || Record.Name != Entry.Name) {
        WriteLog(Entry.Name + " left the NUV file, vote of " + CallerName + " not stored");
        return;
    }
    if (!VoteIsOpen(Record)) {
        // Another node or the sysop decided or closed the case while the
        // caller read the screen: a late vote must not reverse that.
        WriteLog(Entry.Name + " was decided meanwhile, vote of " + CallerName + " not stored");
        return;
    }
    if (VoteHasVoted(Record, CallerName)) {
        WriteLog(Entry.Name + " already holds a vote of " + CallerName + ", not stored again");
        return;
    }
    if (!VoteCountsPlausible(Record)) {
        WriteLog(Entry.Name + " holds more votes than voters, vote of " + CallerName +
                 " not stored");
        return;
    }
    VoteMerge(Record, Cast, CallerName);
    ApplyDecision(Record);
    NuvSeek(File, Entry.Number);
    NuvWrite(File, Record);
    NuvClose(File);
}

[[noreturn]] void EndWithResults() {
    ShowResults();
    PauseForKey(true);
    FinishDoor();
}

} // namespace

void RunVoting() {
    StartDoor('V');
    RunMaintenance();
    ShowIntro();
    CloseOwnRecords();
    RunMaintenance();
    BuildVoteQueue();
    SetCursorShape('C', 'O');
    if (VoteQueue.empty()) {
        DoorWrite(CutText("\r\n\r\n" + PromptTable[1] + "\r\n"));
        EndWithResults();
    }
    PauseForKey(true);
    for (std::size_t Position = 1; Position <= VoteQueue.size(); ++Position) {
        ShowMenuScreen(static_cast<int>(Position));
        const VoteQueueEntry& Entry = VoteQueue[Position - 1];
        NuvRecord Record;
        if (!ReadQueuedApplicant(Entry, Record)) {
            continue;
        }
        ShowAnswerFile(Record.InfoFileName);
        PauseForKey(true);
        TemplateCast Cast = ShowVoteScreen(Record);
        StoreVote(Entry, Cast);
        PauseForKey(true);
    }
    RunMaintenance();
    EndWithResults();
}
