#pragma once
// The decisions of the voting mode, apart from any file or terminal: which
// applicants a caller is offered, how his vote joins a record that other
// nodes may have changed meanwhile, and which thresholds it reaches.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "store/nuv_record.h"
#include "term/template_screen.h"

// A caller may vote when his security level (the drop file's) is at least
// the board's vote level; a level the drop file does not give is below any
// level but 0.
bool VoteLevelAllows(std::optional<std::int32_t> CallerLevel, std::int32_t VoteLevel);
// What a caller below it is told, a line of its own.
std::string VoteLevelRefusal(std::int32_t VoteLevel);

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
// Open, and a decision the votes reached waits for the sysop's command: no
// more votes are taken on it.
bool VoteIsWaiting(const NuvRecord& Record);
// Offered to the caller: open and not waiting for the sysop, his name not among the voters, room
// for it, counts its voters account for, and not his own application.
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
// A decision that waits for the sysop: "NAME voted in, waiting for the
// sysop: 0 NO 3 YES" (or voted out), by the record's Waiting.
std::string VoteWaitingText(const NuvRecord& Record);
// The sysop's commands in the log: "NAME VALIDATED by the sysop: 0 NO 3
// YES", "NAME DELETED   by the sysop: ...", "NAME REOPENED by the sysop,
// votes cleared: ...", "NAME CLOSED by the sysop: ...".
std::string SysopDecisionText(const NuvRecord& Record, bool Validate);
std::string SysopReopenedText(const NuvRecord& Record);
std::string SysopClosedText(const NuvRecord& Record);
// A case back to open: no votes, comments or voters, nothing waiting.
void VoteClear(NuvRecord& Record);
