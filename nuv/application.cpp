#include "nuv/application.h"

#include <string>
#include <string_view>
#include <vector>

#include "call/call_input.h"
#include "call/ending.h"
#include "call/lifecycle.h"
#include "nuv/application_rules.h"
#include "nuv/decisions.h"
#include "nuv/notice.h"
#include "platform/os/clock.h"
#include "platform/os/console.h"
#include "platform/os/files.h"
#include "platform/os/run_error.h"
#include "platform/os/text_file.h"
#include "store/activity_log.h"
#include "store/blacklist.h"
#include "store/board_lock.h"
#include "store/host_ops.h"
#include "store/nuv_record.h"
#include "term/door_output.h"
#include "term/input.h"

namespace {

// The refusal screen and the endings' status line: each character of a
// screen file as it stands.
void ShowTextFile(const Call& Call, const std::string& Path) {
    TextFile File = TextOpen(Path, TextLineEnds::Cr);
    while (!TextEof(File)) {
        DoorWrite(Call.Line, TextReadRun(File));
    }
}

CallEnding RefuseCaller(const Board& Board, const Call& Call) {
    const std::string& Name = Call.Caller.UserName;
    WriteLog(Board, Name + " DELETED was in the blacklist");
    ShowTextFile(Call, Board.RefusalScreen);
    if (CallStep Ended = CallPause(Call)) {
        return *Ended;
    }
    ShowFinal(Board, Call);
    HangUpCaller();
    // The host record is marked deleted only once the caller is gone; a
    // carrier loss before leaves it as it was, and he is refused again.
    BoardLock Lock(Board);
    RemoveRefusedCaller(Lock, Name);
    Lock.Commit();
    return CallEnding::HungUp;
}

// The infoform: each "*" is a field; the first shows the caller's name, the
// 2nd to 40th read an answer, later ones read nothing. The record's name and
// answer 1 are the caller's whatever the form holds: a form without a "*"
// still gives a named record and answer file.
CallStep FillInfoform(const Board& Board, const Call& Call, NuvRecord& Record,
                      AnswerList& Answers) {
    const std::string& Name = Call.Caller.UserName;
    Record.Name = Name.substr(0, NuvNameMax);
    Answers[1] = Name;
    TextFile Form = TextOpen(Board.InfoformScreen, TextLineEnds::Cr);
    int K = 0;
    std::string Plain;
    // Where the caller's cursor stands: an answer too long for the rest of
    // its line is not drawn over by the form's next line.
    FormCursor Cursor;
    // What the form drew since its last line end: a timer's line in the
    // middle of a field draws it again below, so the answer goes on beside
    // its question and the form's return to the field finds it there.
    std::string Row;
    const auto Drawn = [&Cursor, &Row](std::string_view Text) {
        Cursor.Draw(Text);
        Row += Text;
        if (const std::size_t End = Row.rfind('\n'); End != std::string::npos) {
            Row.erase(0, End + 1);
        }
    };
    const auto Write = [&Call, &Drawn](std::string_view Text) {
        DoorWrite(Call.Line, Text);
        Drawn(Text);
    };
    while (!TextEof(Form)) {
        char Ch = TextReadChar(Form);
        if (Ch != '*') {
            Plain += Ch;
            continue;
        }
        Write(Plain);
        Plain.clear();
        Write("\x1b[s");
        ++K;
        SetCursorShape('C', 'S');
        std::string Shown;
        if (K == 1) {
            DoorWrite(Call.Line, Name);
            Shown = Name;
        } else if (K <= AnswerCount) {
            if (CallStep Ended = CallReadLine(Call, Answers[static_cast<std::size_t>(K)], Row)) {
                return Ended;
            }
            Shown = Answers[static_cast<std::size_t>(K)];
        }
        const bool Fits = FormAnswerFits(Cursor.Column, Shown.size());
        // The name was written above, an answer echoed as it was typed.
        Drawn(Shown);
        if (Fits) {
            Write("\x1b[u");
            Write("\x1b[C");
        }
    }
    DoorWrite(Call.Line, Plain);
    SetCursorShape('C', 'O');
    return std::nullopt;
}

// The slot the new record takes: the first Closed one, else one after the
// last; 0 when the file already holds 255 records and none is Closed.
std::uint32_t FreeSlot(const std::vector<NuvRecord>& Records) {
    for (std::size_t I = 0; I < Records.size(); ++I) {
        if (Records[I].Closed) {
            return static_cast<std::uint32_t>(I + 1);
        }
    }
    return Records.size() < NuvMaxRecords ? static_cast<std::uint32_t>(Records.size() + 1) : 0;
}

// Only looks: a caller who hangs up during the infoform leaves no NUV file
// behind (with none yet, there is room).
bool NuvFileHasRoom(const Board& Board) {
    BoardLock Lock(Board);
    NuvFile File;
    return !NuvOpenForReading(Lock, File) || FreeSlot(NuvReadRest(File)) != 0;
}

// The answer file's text, from the board's own screens and the caller's
// answers: made before the node lock is taken, as nothing in it is shared.
std::string AnswerFileText(const Board& Board, const AnswerList& Answers) {
    // The template is looked for where it is read, in ScreenDir alone.
    const std::string& Template =
        FileIsRegular(Board.AnswerScreen) ? Board.AnswerScreen : Board.InfoformAnswer;
    return ApplicationAnswerText(FileReadAll(Template), Answers);
}

void WriteAnswerFile(const Board& Board, const NuvRecord& Record, const std::string& Text) {
    PlatformFile Answer = FileCreate(Board.DataDir + Record.InfoFileName);
    FileAppendBytes(Answer, Text);
    // The record that names it is committed next: the answers are on the
    // disk first, under their name.
    FileSync(Answer);
    FileClose(Answer);
    FileSyncDirectoryOf(Board.DataDir + Record.InfoFileName);
}

void StampApplication(NuvRecord& Record) {
    ClockReading Now = ClockNow();
    Record.AppliedTime = ApplicationTime(Now.Hour, Now.Minute);
    Record.AppliedDate = ApplicationDate(Now.Month, Now.Day);
}

// The answer file and the record, in one hold of the node lock, so that two
// nodes never take the same slot or the same answer file. False when the
// NUV file has filled up meanwhile: then nothing is written. With no NUV
// file yet, it is made holding the record, whole or not at all.
bool StoreApplication(const Board& Board, NuvRecord& Record, const std::string& AnswerText) {
    BoardLock Lock(Board);
    NuvFile File;
    const bool Exists = NuvFileExists(Board);
    std::vector<NuvRecord> Records;
    if (Exists) {
        NuvOpenExisting(Lock, File);
        Records = NuvReadRest(File);
    }
    std::uint32_t Slot = FreeSlot(Records);
    if (Slot == 0) {
        return false;
    }
    Record.InfoFileName =
        ApplicationChooseFileName(Record.Name, Records, [&Board](const std::string& Name) {
            return FileIsRegular(Board.DataDir + Name);
        });
    WriteAnswerFile(Board, Record, AnswerText);
    StampApplication(Record);
    if (!Exists) {
        NuvCreateHolding(Board, Record);
        Lock.Commit();
        return true;
    }
    NuvSeek(File, Slot);
    NuvWrite(File, Record);
    NuvClose(File);
    Lock.Commit();
    return true;
}

// The caller is told why he cannot apply, after the log's line; nothing is
// stored.
CallEnding TurnAway(const Board& Board, const Call& Call, const std::string& Log,
                    std::string_view Said) {
    WriteLog(Board, Log);
    DoorWrite(Call.Line, Said);
    if (CallStep Ended = CallPause(Call)) {
        return *Ended;
    }
    return CallEnding::Completed;
}

// A member of the board already: there is nothing to apply for.
CallEnding TurnAwayMember(const Board& Board, const Call& Call) {
    return TurnAway(
        Board, Call, Call.Caller.UserName + " is a member already, nothing to apply for",
        "\r\nYou are a member of this board already: there is nothing to apply for.\r\n");
}

// The NUV file holds 255 applicants and none of their slots is free.
CallEnding TurnAwayFull(const Board& Board, const Call& Call) {
    return TurnAway(Board, Call, Call.Caller.UserName + " could not apply: the NUV file is full",
                    "\r\nNo new applications can be taken right now, please call again later.\r\n");
}

} // namespace

CallEnding RunApplication(const Board& Board, const DoorRules& Rules, const Call& Call) {
    SetCursorShape('C', 'O');
    ClearConsole();
    const std::string& Name = Call.Caller.UserName;
    bool Listed = false;
    HostApplicant Standing = HostApplicant::Applicant;
    {
        BoardLock Lock(Board);
        Standing = ApplicantStanding(Lock, Name);
        Listed = BlacklistHolds(Lock, Name);
    }
    switch (Standing) {
    case HostApplicant::Unknown:
        // The BBS ran the door for a caller it has not signed up or logged
        // on: an application stored under his name would be no one's.
        RunError(DosReadFault, Name + " is not a user of the " + HostDescription(Board) +
                                   ": the BBS ran /N for a caller it does not know, nothing "
                                   "is stored");
    case HostApplicant::Member:
        return TurnAwayMember(Board, Call);
    case HostApplicant::Applicant:
        break;
    }
    if (Listed && Rules.EnforceBlacklist) {
        return RefuseCaller(Board, Call);
    }
    if (!NuvFileHasRoom(Board)) {
        return TurnAwayFull(Board, Call);
    }
    NuvRecord Record = NuvNew();
    AnswerList Answers;
    if (CallStep Ended = FillInfoform(Board, Call, Record, Answers)) {
        return *Ended;
    }
    const std::string& Saving = Call.Prompts.Table[9];
    DoorWrite(Call.Line, "\x1b[25;1f" + Saving);
    if (!StoreApplication(Board, Record, AnswerFileText(Board, Answers))) {
        return TurnAwayFull(Board, Call);
    }
    SendNotice(Board, Rules, NoticeOf(NoticeEvent::Applied, NoticeBy::Caller, Record));
    DoorWrite(Call.Line, "\x1b[25;1f" + Saving + std::string(23, ' '));
    if (CallStep Ended = CallPause(Call)) {
        return *Ended;
    }
    ShowFinal(Board, Call);
    if (CallStep Ended = CallPause(Call)) {
        return *Ended;
    }
    return CallEnding::Completed;
}
