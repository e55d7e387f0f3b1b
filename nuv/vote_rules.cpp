/*
 * Holds the voting rules as functions on a record in memory: who may vote, how a showing's votes
 * join the record, when the thresholds are met, and the log texts. VoteMayQueue combines the
 * single checks, VoteMerge adds a cast, and VoteDecide reads the resulting counts. Voter and
 * comment slots are counted from 1, and an empty string marks a free one.
 */
#include "nuv/vote_rules.h"

#include <algorithm>

#include "term/door_output.h"

namespace {

// Stops at 255, the most a byte holds: 254 plus 3 gives 255, where plain byte arithmetic would
// wrap to 1 and lose the votes.
void Raise(std::uint8_t& Count, int By) {
    Count = static_cast<std::uint8_t>(std::min(255, Count + By));
}

std::string Counts(const NuvRecord& R) {
    return NumberText(R.NoVotes) + " NO " + NumberText(R.YesVotes) +
           " YES: WAITING FOR USER TO CALL BACK";
}

// The counts as the sysop's log lines give them.
std::string PlainCounts(const NuvRecord& R) {
    return NumberText(R.NoVotes) + " NO " + NumberText(R.YesVotes) + " YES";
}

} // namespace

bool VoteNameIsCaller(std::string_view Stored, std::string_view Caller) {
    // An empty caller must match nothing, or he would equal each free voter slot and seem to have
    // voted.
    return !Caller.empty() && Stored == Caller;
}

bool VoteIsOwnRecord(const NuvRecord& Record, std::string_view Caller) {
    // The caller's name is cut to the length a record's name can have, so an applicant with a
    // longer name is still kept from voting on himself.
    return VoteNameIsCaller(Record.Name, Caller.substr(0, NuvNameMax));
}

bool VoteIsOpen(const NuvRecord& Record) {
    return !Record.Closed && !Record.Nuked && !Record.Validated;
}

bool VoteHasVoted(const NuvRecord& Record, std::string_view Caller) {
    for (int V = 1; V <= NuvVoterCount; ++V) {
        if (VoteNameIsCaller(Record.Voters[static_cast<std::size_t>(V)], Caller)) {
            return true;
        }
    }
    return false;
}

bool VoteVotersFull(const NuvRecord& Record) {
    for (int V = 1; V <= NuvVoterCount; ++V) {
        if (Record.Voters[static_cast<std::size_t>(V)].empty()) {
            return false;
        }
    }
    return true;
}

bool VoteCountsPlausible(int Votes, int VotersUsed, int VotesPerVoter) {
    // Once the voter slots are full the names no longer bound the votes, so any count passes.
    // Below that, 3 voters with 2 votes each allow 6, and a seventh is implausible. A
    // VotesPerVoter of 0 or less counts as 1, and the 64-bit product cannot overflow.
    return VotersUsed >= NuvVoterCount ||
           static_cast<std::int64_t>(Votes) <=
               static_cast<std::int64_t>(VotersUsed) * std::max(1, VotesPerVoter);
}

bool VoteCountsPlausible(const NuvRecord& Record, int VotesPerVoter) {
    int Used = 0;
    for (int V = 1; V <= NuvVoterCount; ++V) {
        Used += !Record.Voters[static_cast<std::size_t>(V)].empty();
    }
    return VoteCountsPlausible(Record.YesVotes + Record.NoVotes + Record.AbstainVotes, Used,
                               VotesPerVoter);
}

bool VoteIsWaiting(const NuvRecord& Record) {
    // A waiting mark left on a validated, voted out or closed record does not count.
    return VoteIsOpen(Record) && Record.Waiting != NuvWait::None;
}

bool VoteMayQueue(const NuvRecord& Record, std::string_view Caller, int VotesPerVoter) {
    return VoteIsOpen(Record) && !VoteIsWaiting(Record) && !VoteHasVoted(Record, Caller) &&
           !VoteVotersFull(Record) && !VoteIsOwnRecord(Record, Caller) &&
           VoteCountsPlausible(Record, VotesPerVoter);
}

// Adds to the record as it now stands rather than replacing it, so votes stored by others
// meanwhile are kept. The caller's name takes the first free slot; with none free, the votes count
// but the name is not stored.
void VoteMerge(NuvRecord& Current, const TemplateCast& Cast, std::string_view Caller) {
    Raise(Current.YesVotes, Cast.Yes);
    Raise(Current.NoVotes, Cast.No);
    Raise(Current.AbstainVotes, Cast.Abstain);
    for (const std::string& Comment : Cast.Comments) {
        CommentStore(Current.Comments, Comment);
    }
    for (int V = 1; V <= NuvVoterCount; ++V) {
        std::string& Voter = Current.Voters[static_cast<std::size_t>(V)];
        if (Voter.empty()) {
            Voter = Caller.substr(0, NuvVoterMax);
            break;
        }
    }
}

VoteDecision VoteDecide(const NuvRecord& Record, int YesThreshold, int NoThreshold) {
    // Both answers can be true at once, and the caller must choose. Reaching a threshold is
    // enough: 5 YES meets 5. The counts stop at 255, so a higher threshold is never met, while one
    // of 0 is met without votes.
    return {Record.YesVotes >= YesThreshold && !Record.Validated,
            Record.NoVotes >= NoThreshold && !Record.Nuked};
}

std::string VoteValidatedText(const NuvRecord& Record) {
    return Record.Name + " VALIDATED " + Counts(Record);
}

std::string VoteDeletedText(const NuvRecord& Record) {
    return Record.Name + " DELETED   " + Counts(Record);
}

bool VoteLevelAllows(std::optional<std::int32_t> CallerLevel, std::int32_t VoteLevel) {
    // A level of 0 or below lets everyone vote, even a caller whose level is unknown. At level 20,
    // a caller with 20 may vote; one with 19 or no known level may not.
    return VoteLevel <= 0 || (CallerLevel && *CallerLevel >= VoteLevel);
}

std::string VoteLevelRefusal(std::int32_t VoteLevel) {
    return "\r\n\r\nVoting needs security level " + std::to_string(VoteLevel) + ".\r\n";
}

std::string VoteWaitingText(const NuvRecord& Record) {
    // Any mark but VotedOut reads as "voted in", so this text suits only a record that is waiting.
    return Record.Name + (Record.Waiting == NuvWait::VotedOut ? " voted out" : " voted in") +
           ", waiting for the sysop: " + PlainCounts(Record);
}

std::string SysopDecisionText(const NuvRecord& Record, bool Validate) {
    return Record.Name + (Validate ? " VALIDATED by the sysop: " : " DELETED   by the sysop: ") +
           PlainCounts(Record);
}

std::string SysopReopenedText(const NuvRecord& Record) {
    return Record.Name + " REOPENED by the sysop, votes cleared: " + PlainCounts(Record);
}

std::string SysopClosedText(const NuvRecord& Record) {
    return Record.Name + " CLOSED by the sysop: " + PlainCounts(Record);
}

// Counts and voters must go together: counts without names would look implausible, and names
// without counts would bar those voters from voting again. The name and the Closed, Validated and
// Nuked flags stay, so this alone does not open a decided case.
void VoteClear(NuvRecord& Record) {
    Record.YesVotes = 0;
    Record.NoVotes = 0;
    Record.AbstainVotes = 0;
    for (int C = 1; C <= NuvCommentCount; ++C) {
        Record.Comments[static_cast<std::size_t>(C)].clear();
    }
    for (int V = 1; V <= NuvVoterCount; ++V) {
        Record.Voters[static_cast<std::size_t>(V)].clear();
    }
    Record.Waiting = NuvWait::None;
}
