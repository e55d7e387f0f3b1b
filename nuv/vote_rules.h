#pragma once
// The decisions of the voting mode, apart from any file or terminal: which
// applicants a caller is offered, how his vote joins a record that other
// nodes may have changed meanwhile, and which thresholds it reaches.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "store/nuv_record.h"
#include "term/template_screen.h"

// The applicants the caller is still to vote on (Call's VoteQueue, in NUV
// file order) are at most VoteQueueMax; the rest wait for a later call.
inline constexpr std::size_t VoteQueueMax = 100;

// A stored name (a voter entry or a record's Name) is the caller's. An empty
// name is nobody's: it would match every free voter entry.
bool VoteNameIsCaller(std::string_view Stored, std::string_view Caller);
// The record is the caller's own application: its Name (36 characters at
// most) equals the caller's name cut to 36.
bool VoteIsOwnRecord(const NuvRecord& Record, std::string_view Caller);
// Open: not Closed, not Nuked, not Validated.
bool VoteIsOpen(const NuvRecord& Record);
bool VoteHasVoted(const NuvRecord& Record, std::string_view Caller);
// All 50 voter entries are in use.
bool VoteVotersFull(const NuvRecord& Record);
// Every voter adds one voter entry until all 50 are taken, and casts the
// votes the board's vote screen asks him for (VotesPerVoter, its "&"
// markers, at least 1), so counts above those of the entries in use were
// not made by votes: such a record is not acted on.
bool VoteCountsPlausible(int Votes, int VotersUsed, int VotesPerVoter);
bool VoteCountsPlausible(const NuvRecord& Record, int VotesPerVoter);
// Offered to the caller: open, his name not among the voters, room for it,
// counts its voters account for, and not his own application.
bool VoteMayQueue(const NuvRecord& Record, std::string_view Caller, int VotesPerVoter);

// The caller's showing of the vote screen joined to the record as it is on
// disk now: his votes added (each counter stops at 255), his comments stored
// by the comment slot rule, his name in the first free voter entry (none
// when all 50 are taken). Nothing else of the record changes.
void VoteMerge(NuvRecord& Current, const TemplateCast& Cast, std::string_view Caller);

// What the counters reach: the YES threshold validates, the NO threshold
// deletes, each only once (a record already Validated or Nuked has had that
// action).
struct VoteDecision {
    bool Validate = false;
    bool Delete = false;
};
VoteDecision VoteDecide(const NuvRecord& Record, int YesThreshold, int NoThreshold);

// The log lines of the two decisions, NO count first.
std::string VoteValidatedText(const NuvRecord& Record);
std::string VoteDeletedText(const NuvRecord& Record);
