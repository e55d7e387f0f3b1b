#pragma once
// What a decision on an applicant does, in one place for every workflow and
// every host: validating him (the host's record, his answer file kept in
// KeepDir or left for his callback, the log line) and voting him out (the
// host's record, his answer file erased, his name blacklisted, the log
// line). The host's table (store/host_ops.h) changes the host's records
// only. Every step runs under the caller's lock, a step of its group.
#include <string_view>

#include "config/config.h"
#include "store/board_lock.h"
#include "store/nuv_record.h"

// What becomes of the answer file when the decision is taken.
enum class AnswerFileNow { Dispose, LeaveForCallback };

// Whether the host still has a user of the applicant's name.
enum class HostHasUser { Yes, No };

// Validates the applicant: the log line Log, the host's validation of his
// record and, with Dispose, his answer file kept. When the host has no user
// of his name, QUORIX.LOG says so and the answer file stays.
HostHasUser ValidateApplicant(BoardLock& Lock, const DoorRules& Rules, const NuvRecord& Applicant,
                              std::string_view Log, AnswerFileNow Answers);

// Votes the applicant out: the log line Log and, with Dispose, the host's
// deletion of his record (and of what else it keeps of him), his answer file
// erased and his name blacklisted. When the host has no user of his name,
// QUORIX.LOG says so and nothing more is done.
HostHasUser VoteOutApplicant(BoardLock& Lock, const NuvRecord& Applicant, std::string_view Log,
                             AnswerFileNow Answers);

// What the thresholds do to a record that has just taken a vote: the
// decisions above, and the record's flags in Record (Closed unless the
// decision waits for his callback). Where the sysop decides, a threshold
// reached only marks the record waiting for him, and the log says so.
void ApplyVoteDecision(BoardLock& Lock, const DoorRules& Rules, NuvRecord& Record);

// The sysop's word on an open case, or on one waiting for him: carried out
// exactly as the votes would have (the answer file and the record's Closed
// by WaitForCallback), logged as his. No when the host had no user of the
// applicant's name to change.
enum class SysopVerdict { Validate, VoteOut };
HostHasUser ApplySysopDecision(BoardLock& Lock, const DoorRules& Rules, NuvRecord& Record,
                               SysopVerdict Verdict);

// A validated applicant called back: the log line, his answer file kept.
void FinishValidatedCallback(BoardLock& Lock, const NuvRecord& Applicant);
// A voted-out applicant called back: the log line, the host's deletion, his
// answer file erased and his name blacklisted - the last two also when the
// host no longer has him.
void FinishVotedOutCallback(BoardLock& Lock, const NuvRecord& Applicant);

// The voted-out applicant's deletion in full, taken at once: the host's
// record and what else it keeps of him, the answer file InfoFileName erased,
// the name blacklisted. False, with nothing of it done, when the host has no
// user of that name.
bool RemoveVotedOut(BoardLock& Lock, std::string_view Name, std::string_view InfoFileName);

// A blacklisted caller refused: his host record alone is deleted.
void RemoveRefusedCaller(BoardLock& Lock, std::string_view Name);

// The sysop deleted an applicant by hand: his answers are thrown away and
// the name may not apply again.
void ForgetDeletedApplicant(BoardLock& Lock, std::string_view Name, std::string_view InfoFileName);
