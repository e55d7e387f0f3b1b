#include "nuv/decisions.h"

#include <string>

#include "nuv/vote_rules.h"
#include "store/activity_log.h"
#include "store/answer_files.h"
#include "store/blacklist.h"
#include "store/host_ops.h"

namespace {

void LogGone(BoardLock& Lock, std::string_view Name) {
    WriteLog(Lock, std::string(Name) + " not in user file, removing from NUV");
}

// The door's own part of a voted-out applicant's deletion.
void DiscardAndBlacklist(BoardLock& Lock, std::string_view Name, std::string_view InfoFileName) {
    DisposeInfoFile(Lock, InfoFileName, InfoFileDisposal::Discard);
    AppendBlacklist(Lock, Name);
}

} // namespace

HostHasUser ValidateApplicant(BoardLock& Lock, const DoorRules& Rules, const NuvRecord& Applicant,
                              std::string_view Log, AnswerFileNow Answers) {
    WriteLog(Lock, std::string(Log));
    if (!ValidateHostUser(Lock, Applicant, Rules.ProfileLetter)) {
        LogGone(Lock, Applicant.Name);
        return HostHasUser::No;
    }
    if (Answers == AnswerFileNow::Dispose) {
        DisposeInfoFile(Lock, Applicant.InfoFileName, InfoFileDisposal::Keep);
    }
    return HostHasUser::Yes;
}

bool RemoveVotedOut(BoardLock& Lock, std::string_view Name, std::string_view InfoFileName) {
    if (!DeleteHostUser(Lock, Name, HostDeletion::Full)) {
        return false;
    }
    DiscardAndBlacklist(Lock, Name, InfoFileName);
    return true;
}

void VoteOutApplicant(BoardLock& Lock, const NuvRecord& Applicant, std::string_view Log,
                      AnswerFileNow Answers) {
    WriteLog(Lock, std::string(Log));
    if (Answers == AnswerFileNow::Dispose &&
        !RemoveVotedOut(Lock, Applicant.Name, Applicant.InfoFileName)) {
        LogGone(Lock, Applicant.Name);
    }
}

void ApplyVoteDecision(BoardLock& Lock, const DoorRules& Rules, NuvRecord& Record) {
    const AnswerFileNow Answers =
        Rules.WaitForCallback ? AnswerFileNow::LeaveForCallback : AnswerFileNow::Dispose;
    const VoteDecision Decision = VoteDecide(Record, Rules.YesThreshold, Rules.NoThreshold);
    bool Gone = false;
    if (Decision.Validate) {
        Gone = ValidateApplicant(Lock, Rules, Record, VoteValidatedText(Record), Answers) ==
               HostHasUser::No;
        Record.Closed = Record.Closed || Gone || Answers == AnswerFileNow::Dispose;
        Record.Validated = true;
    }
    if (Decision.Delete) {
        // A validation that found him gone has said so: the deletion is not
        // tried again.
        VoteOutApplicant(Lock, Record, VoteDeletedText(Record),
                         Gone ? AnswerFileNow::LeaveForCallback : Answers);
        if (Answers == AnswerFileNow::Dispose && !Gone) {
            Record.Closed = true;
        }
        Record.Nuked = true;
    }
}

void FinishValidatedCallback(BoardLock& Lock, const NuvRecord& Applicant) {
    WriteLog(Lock, Applicant.Name + " CALLED BACK he is validated");
    DisposeInfoFile(Lock, Applicant.InfoFileName, InfoFileDisposal::Keep);
}

void FinishVotedOutCallback(BoardLock& Lock, const NuvRecord& Applicant) {
    WriteLog(Lock, Applicant.Name + " CALLED BACK he is NUKED");
    // Gone from the user file already: the rest of the deletion still holds.
    DeleteHostUser(Lock, Applicant.Name, HostDeletion::Full);
    DiscardAndBlacklist(Lock, Applicant.Name, Applicant.InfoFileName);
}

void RemoveRefusedCaller(BoardLock& Lock, std::string_view Name) {
    DeleteHostUser(Lock, Name, HostDeletion::RecordOnly);
}

void ForgetDeletedApplicant(BoardLock& Lock, std::string_view Name, std::string_view InfoFileName) {
    DiscardAndBlacklist(Lock, Name, InfoFileName);
}
