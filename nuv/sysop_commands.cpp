#include "nuv/sysop_commands.h"

#include <vector>

#include "nuv/decisions.h"
#include "nuv/notice.h"
#include "nuv/screens.h"
#include "nuv/vote_rules.h"
#include "store/activity_log.h"
#include "store/board_lock.h"
#include "store/nuv_record.h"

SysopOutcome RunSysopCommand(const Board& Board, const DoorRules& Rules, SysopCommand Command,
                             std::string_view Name) {
    std::vector<Notice> Notices;
    SysopOutcome Outcome;
    const int VotesPerVoter = VoteScreenVotesPerVoter(Board);
    {
        // What is not done is not written: the lock's group is only
        // committed after the change.
        BoardLock Lock(Board);
        NuvFile File;
        std::vector<NuvRecord> Records;
        if (NuvFileExists(Board)) {
            NuvOpenExisting(Lock, File);
            Records = NuvReadRest(File);
        }
        const SysopFound Found = SysopFindCase(Records, Name);
        if (Found.Number == 0) {
            return {1, Found.Why};
        }
        NuvRecord Record = Records[Found.Number - 1];
        if (std::string Why = SysopRefusal(Command, Record, VotesPerVoter); !Why.empty()) {
            return {1, Why + ": nothing done"};
        }
        const NuvRecord Before = Record;
        switch (Command) {
        case SysopCommand::Validate:
            ApplySysopDecision(Lock, Rules, Record, SysopVerdict::Validate);
            Notices.push_back(NoticeOf(NoticeEvent::Validated, NoticeBy::Sysop, Record));
            break;
        case SysopCommand::VoteOut:
            ApplySysopDecision(Lock, Rules, Record, SysopVerdict::VoteOut);
            Notices.push_back(NoticeOf(NoticeEvent::VotedOut, NoticeBy::Sysop, Record));
            break;
        case SysopCommand::Reopen:
            WriteLog(Lock, SysopReopenedText(Record));
            VoteClear(Record);
            break;
        case SysopCommand::Close:
            WriteLog(Lock, SysopClosedText(Record));
            Record.Closed = true;
            Record.Waiting = NuvWait::None;
            Notices.push_back(NoticeOf(NoticeEvent::Closed, NoticeBy::Sysop, Record));
            break;
        }
        NuvSeek(File, Found.Number);
        NuvWrite(File, Record);
        NuvClose(File);
        Lock.Commit();
        Outcome.Line = SysopDoneLine(Command, Before, Record);
    }
    SendNotices(Board, Rules, Notices);
    return Outcome;
}
