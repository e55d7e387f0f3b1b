#include "nuv/callback.h"

#include <string>

#include "call/call_input.h"
#include "call/ending.h"
#include "nuv/decisions.h"
#include "nuv/maintenance.h"
#include "nuv/screens.h"
#include "nuv/vote_rules.h"
#include "store/board_lock.h"
#include "store/nuv_record.h"
#include "term/door_output.h"

namespace {

// The caller's first record in file order that is not Closed; its number,
// or 0 when there is none.
std::uint32_t FindCallersRecord(const Board& Board, const Call& Call, NuvRecord& Record) {
    BoardLock Lock(Board);
    NuvFile File;
    NuvOpenCreating(Lock, File);
    std::uint32_t Count = NuvRecordCount(File);
    for (std::uint32_t Number = 1; Number <= Count; ++Number) {
        Record = NuvReadNext(File);
        if (VoteIsOwnRecord(Record, Call.Name) && !Record.Closed) {
            return Number;
        }
    }
    return 0;
}

// Closes record Number as it is on disk now, when it is still this
// applicant's open record.
void CloseRecord(BoardLock& Lock, std::uint32_t Number, const std::string& Name) {
    NuvFile File;
    NuvOpenExisting(Lock, File);
    NuvRecord Current;
    if (!NuvReadAt(File, Number, Current) || Current.Name != Name || Current.Closed) {
        return;
    }
    Current.Closed = true;
    NuvSeek(File, Number);
    NuvWrite(File, Current);
    NuvClose(File);
}

void FinishValidated(const Board& Board, const Call& Call, std::uint32_t Number,
                     const NuvRecord& Record) {
    {
        // The log line, the answer file and the closed case are one group:
        // all made, or (a stop before the group is whole) none.
        BoardLock Lock(Board);
        FinishValidatedCallback(Lock, Record);
        CloseRecord(Lock, Number, Record.Name);
        Lock.Commit();
    }
    DoorWrite(Call.Line, Call.Prompts.Table[6]);
}

CallEnding FinishNuked(const Board& Board, const Call& Call, std::uint32_t Number,
                       const NuvRecord& Record) {
    {
        BoardLock Lock(Board);
        FinishVotedOutCallback(Lock, Record);
        CloseRecord(Lock, Number, Record.Name);
        Lock.Commit();
    }
    DoorWrite(Call.Line, Call.Prompts.Table[5] + "\n\r");
    if (CallStep Ended = CallPause(Call)) {
        return *Ended;
    }
    HangUpCaller();
    return CallEnding::HungUp;
}

} // namespace

CallEnding RunCallbackCheck(const Board& Board, const DoorRules& Rules, const Call& Call) {
    RunMaintenance(Board, Rules);
    NuvRecord Record;
    std::uint32_t Number = FindCallersRecord(Board, Call, Record);
    if (Number != 0) {
        ShowCheckScreen(Board, Call, Record);
        if (Record.Validated) {
            FinishValidated(Board, Call, Number, Record);
        } else if (Record.Nuked) {
            return FinishNuked(Board, Call, Number, Record);
        } else {
            DoorWrite(Call.Line, Call.Prompts.Table[7]);
        }
    } else {
        DoorWrite(Call.Line, "\n\rYour name was not found.");
    }
    if (CallStep Ended = CallPause(Call)) {
        return *Ended;
    }
    return CallEnding::Finish;
}
