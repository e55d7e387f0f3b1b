/*
 * Takes one sysop command from a name to a stored record, a log line and a notice. Under the node
 * lock it reads the records, finds the case, asks the rules whether the command may act, changes a
 * copy and writes that back before the commit. Refusals return exit code 1 before anything is
 * changed. Notices are gathered on the way and sent after the lock's scope has ended.
 */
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
    // Worked out before the lock is taken, so that reading the screen file does not keep other
    // nodes waiting.
    const int VotesPerVoter = VoteScreenVotesPerVoter(Board);
    {
        // What is not done is not written: the lock's group is only
        // committed after the change.
        BoardLock Lock(Board);
        NuvFile File;
        std::vector<NuvRecord> Records;
        // Without a NUV file the list stays empty and the search below finds nothing, so the code
        // that seeks and writes is reached only with File open.
        if (NuvFileExists(Board)) {
            NuvOpenExisting(Lock, File);
            Records = NuvReadRest(File);
        }
        const SysopFound Found = SysopFindCase(Records, Name);
        if (Found.Number == 0) {
            return {1, Found.Why};
        }
        // A copy, changed in memory until NuvWrite. Numbers count from 1 and the vector from 0:
        // case 3 is Records[2].
        NuvRecord Record = Records[Found.Number - 1];
        if (std::string Why = SysopRefusal(Command, Record, VotesPerVoter); !Why.empty()) {
            return {1, Why + ": nothing done"};
        }
        // Kept for the closing line: a reopen zeroes the counts, and the sysop is told what they
        // were.
        const NuvRecord Before = Record;
        HostHasUser Host = HostHasUser::Yes;
        switch (Command) {
        case SysopCommand::Validate:
            Host = ApplySysopDecision(Lock, Rules, Record, SysopVerdict::Validate);
            Notices.push_back(
                NoticeOf(Host == HostHasUser::Yes ? NoticeEvent::Validated : NoticeEvent::Closed,
                         NoticeBy::Sysop, Record));
            break;
        case SysopCommand::VoteOut:
            Host = ApplySysopDecision(Lock, Rules, Record, SysopVerdict::VoteOut);
            Notices.push_back(
                NoticeOf(Host == HostHasUser::Yes ? NoticeEvent::VotedOut : NoticeEvent::Closed,
                         NoticeBy::Sysop, Record));
            break;
        case SysopCommand::Reopen:
            // Logged before the clearing, since the text reads the counts that VoteClear sets to
            // 0. A reopen adds no notice.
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
        // The record goes back to the place it was read from. The number still fits because the
        // lock has been held since the read.
        NuvSeek(File, Found.Number);
        NuvWrite(File, Record);
        NuvClose(File);
        Lock.Commit();
        if (Host == HostHasUser::No) {
            // The case is closed as the maintenance pass closes it, but what
            // the sysop asked of the host was not done: a script must see it.
            Outcome = {1, SysopGoneLine(Command, Record)};
        } else {
            Outcome.Line = SysopDoneLine(Command, Before, Record);
        }
    }
    SendNotices(Board, Rules, Notices);
    return Outcome;
}
