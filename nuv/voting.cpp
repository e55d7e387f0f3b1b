#include "nuv/voting.h"

#include <string>

#include "call/call_input.h"
#include "call/lifecycle.h"
#include "nuv/decisions.h"
#include "nuv/maintenance.h"
#include "nuv/notice.h"
#include "nuv/screens.h"
#include "nuv/vote_comments.h"
#include "nuv/vote_rules.h"
#include "store/activity_log.h"
#include "store/board_lock.h"
#include "store/nuv_record.h"
#include "term/door_output.h"

namespace {

// The caller's own applications that are still undecided are closed: he is
// a member now. A decided one stays for the callback check, which carries
// out a deletion that is waiting for it.
void CloseOwnRecords(const Board& Board, const Call& Call) {
    BoardLock Lock(Board);
    NuvFile File;
    NuvOpenCreating(Lock, File);
    std::uint32_t Count = NuvRecordCount(File);
    for (std::uint32_t Number = 1; Number <= Count; ++Number) {
        NuvRecord Record = NuvReadNext(File);
        if (VoteIsOwnRecord(Record, Call.Name) && VoteIsOpen(Record)) {
            Record.Closed = true;
            NuvSeek(File, Number);
            NuvWrite(File, Record);
        }
    }
    NuvClose(File);
    Lock.Commit();
}

void BuildVoteQueue(const Board& Board, Call& Call, int VotesPerVoter) {
    std::vector<VoteQueueEntry>& VoteQueue = Call.VoteQueue;
    VoteQueue.clear();
    BoardLock Lock(Board);
    NuvFile File;
    NuvOpenCreating(Lock, File);
    std::uint32_t Count = NuvRecordCount(File);
    for (std::uint32_t Number = 1; Number <= Count && VoteQueue.size() < VoteQueueMax; ++Number) {
        NuvRecord Record = NuvReadNext(File);
        if (VoteMayQueue(Record, Call.Name, VotesPerVoter)) {
            VoteQueue.push_back({Record.Name, Number});
        }
    }
    NuvClose(File);
}

// The queued applicant's record as it is now; false when it is no longer
// one the caller may vote on (another node decided it, reused its slot, or
// took this caller's vote on it).
bool ReadQueuedApplicant(const Board& Board, const Call& Call, const VoteQueueEntry& Entry,
                         NuvRecord& Record) {
    BoardLock Lock(Board);
    NuvFile File;
    NuvOpenCreating(Lock, File);
    if (!NuvReadAt(File, Entry.Number, Record)) {
        return false;
    }
    NuvClose(File);
    return Record.Name == Entry.Name && VoteIsOpen(Record) && !VoteIsWaiting(Record) &&
           !VoteHasVoted(Record, Call.Name);
}

// Why a vote is not stored, or "": the record as it is on disk now is no
// longer the queued applicant's open case the caller has not voted on.
std::string WhyNotStored(bool Read, const NuvRecord& Record, const VoteQueueEntry& Entry,
                         const std::string& Caller, int VotesPerVoter) {
    if (!Read || Record.Name != Entry.Name) {
        return Entry.Name + " left the NUV file, vote of " + Caller + " not stored";
    }
    if (VoteIsWaiting(Record)) {
        return Entry.Name + " waits for the sysop, vote of " + Caller + " not stored";
    }
    if (!VoteIsOpen(Record)) {
        // Another node or the sysop decided or closed the case while the
        // caller read the screen: a late vote must not reverse that.
        return Entry.Name + " was decided meanwhile, vote of " + Caller + " not stored";
    }
    if (VoteHasVoted(Record, Caller)) {
        return Entry.Name + " already holds a vote of " + Caller + ", not stored again";
    }
    if (!VoteCountsPlausible(Record, VotesPerVoter)) {
        return Entry.Name + " holds more votes than voters, vote of " + Caller + " not stored";
    }
    return "";
}

// The caller's vote joined to the record as it is on disk, the thresholds
// applied and the record written back, all in one hold of the node lock. A
// vote not stored is logged.
std::vector<Notice> StoreVoteLocked(const Board& Board, const DoorRules& Rules, const Call& Call,
                                    const VoteQueueEntry& Entry, const TemplateCast& Cast,
                                    int VotesPerVoter) {
    BoardLock Lock(Board);
    NuvFile File;
    NuvOpenExisting(Lock, File);
    NuvRecord Record;
    const bool Read = NuvReadAt(File, Entry.Number, Record);
    const std::string Why = WhyNotStored(Read, Record, Entry, Call.Name, VotesPerVoter);
    if (!Why.empty()) {
        WriteLog(Lock, Why);
        Lock.Commit();
        return {};
    }
    VoteMerge(Record, Cast, Call.Name);
    const NuvRecord Was = Record;
    ApplyVoteDecision(Lock, Rules, Record);
    NuvSeek(File, Entry.Number);
    NuvWrite(File, Record);
    NuvClose(File);
    Lock.Commit();
    return VoteNotices(Was, Record);
}

// The notices of what the vote decided go out once the lock is let go.
void StoreVote(const Board& Board, const DoorRules& Rules, const Call& Call,
               const VoteQueueEntry& Entry, const TemplateCast& Cast, int VotesPerVoter) {
    SendNotices(Board, Rules, StoreVoteLocked(Board, Rules, Call, Entry, Cast, VotesPerVoter));
}

// The results of the caller's open cases, a pause, and the call ends with
// the closing screen.
CallEnding EndWithResults(const Board& Board, const Call& Call) {
    ShowResults(Board, Call);
    if (CallStep Ended = CallPause(Call)) {
        return *Ended;
    }
    return CallEnding::Finish;
}

} // namespace

CallEnding RunVoting(const Board& Board, const DoorRules& Rules, Call& Call) {
    // A caller below the board's vote level is told so and the call ends as
    // a finished one: nothing is read, queued or stored for him.
    if (!VoteLevelAllows(Call.Caller.SecurityLevel, Rules.VoteLevel)) {
        DoorWrite(Call.Line, VoteLevelRefusal(Rules.VoteLevel));
        return CallEnding::Finish;
    }
    RunMaintenance(Board, Rules);
    ShowIntro(Board, Call);
    CloseOwnRecords(Board, Call);
    RunMaintenance(Board, Rules);
    // The counts a record may hold: each voter casts the votes this
    // board's vote screen asks for.
    const int VotesPerVoter = VoteScreenVotesPerVoter(Board);
    BuildVoteQueue(Board, Call, VotesPerVoter);
    SetCursorShape('C', 'O');
    if (Call.VoteQueue.empty()) {
        DoorWrite(Call.Line, CutText("\r\n\r\n" + Call.Prompts.Table[1] + "\r\n"));
        return EndWithResults(Board, Call);
    }
    if (CallStep Ended = CallPause(Call)) {
        return *Ended;
    }
    for (std::size_t Position = 1; Position <= Call.VoteQueue.size(); ++Position) {
        if (CallStep Ended = ShowMenuScreen(Board, Call, static_cast<int>(Position))) {
            return *Ended;
        }
        const VoteQueueEntry& Entry = Call.VoteQueue[Position - 1];
        NuvRecord Record;
        if (!ReadQueuedApplicant(Board, Call, Entry, Record)) {
            continue;
        }
        ShowAnswerFile(Board, Call, Record.InfoFileName);
        if (CallStep Ended = CallPause(Call)) {
            return *Ended;
        }
        TemplateCast Cast;
        if (CallStep Ended = ShowVoteScreen(Board, Call, Record, Cast)) {
            return *Ended;
        }
        StoreVote(Board, Rules, Call, Entry, Cast, VotesPerVoter);
        if (CallStep Ended = CallPause(Call)) {
            return *Ended;
        }
    }
    RunMaintenance(Board, Rules);
    return EndWithResults(Board, Call);
}
