/*
 * Turns what happened to an applicant into notices and runs the command in Rules.Notify once for
 * each. A notice is a snapshot of the record's name and vote counts, so it can be gathered while
 * the lock is held and sent after the lock is let go. The command learns the details from
 * environment variables and runs on a detached side, while the door goes on without its result. A
 * failure ends as a line in the activity log and never reaches the caller.
 */
#include "nuv/notice.h"

#include <cassert>

#include "platform/os/detached.h"
#include "platform/os/files.h"
#include "store/activity_log.h"
#include "store/node_lock.h"

Notice NoticeOf(NoticeEvent Event, NoticeBy By, const NuvRecord& Record) {
    return {Event, By, Record.Name, Record.YesVotes, Record.NoVotes, Record.AbstainVotes};
}

// Reports changes, not states: a flag already set in Before gives nothing. Waiting going from None
// to VotedIn gives WaitingVotedIn, while going back to None gives no notice.
std::vector<Notice> VoteNotices(const NuvRecord& Before, const NuvRecord& After) {
    std::vector<Notice> Notices;
    if (After.Validated && !Before.Validated) {
        Notices.push_back(NoticeOf(NoticeEvent::Validated, NoticeBy::Votes, After));
    }
    if (After.Nuked && !Before.Nuked) {
        Notices.push_back(NoticeOf(NoticeEvent::VotedOut, NoticeBy::Votes, After));
    }
    if (After.Waiting != Before.Waiting && After.Waiting != NuvWait::None) {
        Notices.push_back(NoticeOf(After.Waiting == NuvWait::VotedIn ? NoticeEvent::WaitingVotedIn
                                                                     : NoticeEvent::WaitingVotedOut,
                                   NoticeBy::Votes, After));
    }
    return Notices;
}

std::string NoticeEventWord(NoticeEvent Event) {
    switch (Event) {
    case NoticeEvent::Applied:
        return "applied";
    case NoticeEvent::Validated:
        return "validated";
    case NoticeEvent::VotedOut:
        return "voted_out";
    case NoticeEvent::Closed:
        return "closed";
    case NoticeEvent::WaitingVotedIn:
        return "waiting_voted_in";
    case NoticeEvent::WaitingVotedOut:
        return "waiting_voted_out";
    case NoticeEvent::SetAside:
        // Leaves the switch for the return below it, so every path yields a word.
        break;
    }
    return "set_aside";
}

namespace {

std::string ByWord(NoticeBy By) {
    switch (By) {
    case NoticeBy::Caller:
        return "caller";
    case NoticeBy::Sysop:
        return "sysop";
    case NoticeBy::Votes:
        break;
    }
    return "votes";
}

std::string BoardDirectory() {
    const std::string Here = FileCurrentDirectory();
    // An empty answer becomes ".", so QUORIX_BOARD always holds a path.
    return Here.empty() ? std::string(".") : Here;
}

} // namespace

std::vector<std::string> NoticeEnvironment(const Notice& N, const std::string& Board) {
    return {"QUORIX_EVENT=" + NoticeEventWord(N.Event),
            "QUORIX_BY=" + ByWord(N.By),
            "QUORIX_NAME=" + N.Name,
            "QUORIX_YES=" + std::to_string(N.Yes),
            "QUORIX_NO=" + std::to_string(N.No),
            "QUORIX_ABSTAIN=" + std::to_string(N.Abstain),
            "QUORIX_BOARD=" + Board};
}

void SendNotice(const Board& Board, const DoorRules& Rules, const Notice& N) {
    if (Rules.Notify.empty()) {
        return;
    }
    // Never while the lock is held: the command would start inside the
    // hold, and every other node would wait for its start.
    assert(!NodeLockHeld());
    const std::string What = "NOTIFY " + NoticeEventWord(N.Event) + " " + N.Name + ": ";
    const CommandRun Run{Rules.Notify, NoticeEnvironment(N, BoardDirectory()), NoticeLimitMs};
    switch (DetachProcess()) {
    case DetachSide::Door:
        // The door's side is done here; the outcome is logged by the detached side alone.
        return;
    case DetachSide::Failed:
        WriteLog(Board, What + Rules.Notify.front() + " not started: no process could be made");
        return;
    case DetachSide::Detached:
        NodeLockForget();
        break;
    }
    const CommandOutcome Outcome = RunCommandLimited(Run);
    if (Outcome.End != CommandEnd::Succeeded) {
        WriteLog(Board,
                 What + Rules.Notify.front() + " " + CommandOutcomeText(Outcome, NoticeLimitMs));
    }
    // The detached side must end here: returning would carry it into the loop of SendNotices,
    // sending the remaining notices a second time.
    DetachedEnd();
}

// Each notice gets its own detached run, so one that fails doesn't hold back the next, and the
// commands may overlap.
void SendNotices(const Board& Board, const DoorRules& Rules, const std::vector<Notice>& Notices) {
    for (const Notice& N : Notices) {
        SendNotice(Board, Rules, N);
    }
}
