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

HostHasUser VoteOutApplicant(BoardLock& Lock, const NuvRecord& Applicant, std::string_view Log,
                             AnswerFileNow Answers) {
    WriteLog(Lock, std::string(Log));
    if (Answers == AnswerFileNow::Dispose &&
        !RemoveVotedOut(Lock, Applicant.Name, Applicant.InfoFileName)) {
        LogGone(Lock, Applicant.Name);
        return HostHasUser::No;
    }
    return HostHasUser::Yes;
}

namespace {

// The decisions Decision names carried out on Record, logged as Validated
// and Deleted say: the host's records, the answer file and the record's
// flags (Closed unless the decision waits for his callback). No when the
// host had no user of his name.
HostHasUser CarryOut(BoardLock& Lock, const DoorRules& Rules, NuvRecord& Record,
                     VoteDecision Decision, const std::string& Validated,
                     const std::string& Deleted) {
    const AnswerFileNow Answers =
        Rules.WaitForCallback ? AnswerFileNow::LeaveForCallback : AnswerFileNow::Dispose;
    bool Gone = false;
    if (Decision.Validate) {
        Gone = ValidateApplicant(Lock, Rules, Record, Validated, Answers) == HostHasUser::No;
        Record.Closed = Record.Closed || Gone || Answers == AnswerFileNow::Dispose;
        Record.Validated = true;
    }
    if (Decision.Delete) {
        // A validation that found him gone has said so: the deletion is not
        // tried again.
        const HostHasUser Host = VoteOutApplicant(Lock, Record, Deleted,
                                                  Gone ? AnswerFileNow::LeaveForCallback : Answers);
        if (Answers == AnswerFileNow::Dispose && !Gone) {
            Record.Closed = true;
        }
        Gone = Gone || Host == HostHasUser::No;
        Record.Nuked = true;
    }
    return Gone ? HostHasUser::No : HostHasUser::Yes;
}

} // namespace

void ApplyVoteDecision(BoardLock& Lock, const DoorRules& Rules, NuvRecord& Record) {
    const VoteDecision Decision = VoteDecide(Record, Rules.YesThreshold, Rules.NoThreshold);
    if (Rules.Decide == DecideMode::Sysop) {
        // The votes have spoken; the sysop carries it out or overrules it.
        if (Decision.Validate || Decision.Delete) {
            Record.Waiting = Decision.Validate ? NuvWait::VotedIn : NuvWait::VotedOut;
            WriteLog(Lock, VoteWaitingText(Record));
        }
        return;
    }
    CarryOut(Lock, Rules, Record, Decision, VoteValidatedText(Record), VoteDeletedText(Record));
}

HostHasUser ApplySysopDecision(BoardLock& Lock, const DoorRules& Rules, NuvRecord& Record,
                               SysopVerdict Verdict) {
    const bool Validate = Verdict == SysopVerdict::Validate;
    Record.Waiting = NuvWait::None;
    return CarryOut(Lock, Rules, Record, {Validate, !Validate}, SysopDecisionText(Record, true),
                    SysopDecisionText(Record, false));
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
