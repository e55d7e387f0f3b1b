#include "nuv/application.h"

#include <string>
#include <vector>

#include "config/chain_file.h"
#include "config/prompt_file.h"
#include "nuv/application_rules.h"
#include "platform/os/clock.h"
#include "platform/os/console.h"
#include "platform/os/files.h"
#include "platform/os/text_file.h"
#include "serial/port.h"
#include "shell/lifecycle.h"
#include "store/activity_log.h"
#include "store/blacklist.h"
#include "store/board_lock.h"
#include "store/host_users.h"
#include "store/nuv_record.h"
#include "term/door_output.h"
#include "term/input.h"

namespace {

AnswerList Answers;

// The refusal screen and the endings' status line: each character of a
// screen file as it stands.
void ShowTextFile(const std::string& Path) {
    TextFile File = TextOpen(Path, TextLineEnds::Cr);
    while (!TextEof(File)) {
        DoorWrite(TextReadRun(File));
    }
}

[[noreturn]] void RefuseCaller(const Board& Board) {
    WriteLog(Board, CallerInfo.UserName + " DELETED was in the blacklist");
    ShowTextFile(Board.RefusalScreen);
    PauseForKey(true);
    ShowFinal(Board);
    HangUpCaller();
    // The host record is marked deleted only once the caller is gone; a
    // carrier loss before leaves it as it was, and he is refused again.
    {
        BoardLock Lock(Board);
        DeleteHostUser(Lock, CallerInfo.UserName);
        Lock.Commit();
    }
    EndHungUpCall();
}

// The infoform: each "*" is a field; the first shows the caller's name, the
// 2nd to 40th read an answer, later ones read nothing. The record's name and
// answer 1 are the caller's whatever the form holds: a form without a "*"
// still gives a named record and answer file.
void FillInfoform(const Board& Board, NuvRecord& Record) {
    Record.Name = CallerInfo.UserName.substr(0, NuvNameMax);
    Answers[1] = CallerInfo.UserName;
    TextFile Form = TextOpen(Board.InfoformScreen, TextLineEnds::Cr);
    int K = 0;
    std::string Plain;
    while (!TextEof(Form)) {
        char Ch = TextReadChar(Form);
        if (Ch != '*') {
            Plain += Ch;
            continue;
        }
        DoorWrite(Plain);
        Plain.clear();
        DoorWrite("\x1b[s");
        ++K;
        SetCursorShape('C', 'S');
        if (K == 1) {
            DoorWrite(CallerInfo.UserName);
        } else if (K <= AnswerCount) {
            ReadLine(Answers[static_cast<std::size_t>(K)]);
        }
        DoorWrite("\x1b[u");
        DoorWrite("\x1b[C");
    }
    DoorWrite(Plain);
    SetCursorShape('C', 'O');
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
std::string AnswerFileText(const Board& Board) {
    // The template is looked for where it is read, in ScreenDir alone.
    const std::string& Template =
        FileIsRegular(Board.AnswerScreen) ? Board.AnswerScreen : Board.InfoformAnswer;
    return ApplicationAnswerText(FileReadAll(Template), Answers);
}

void WriteAnswerFile(const Board& Board, const NuvRecord& Record, const std::string& Text) {
    PlatformFile Answer = FileCreate(Board.DataDir + Record.InfoFileName);
    FileAppendBytes(Answer, Text);
    FileClose(Answer);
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

// The NUV file holds 255 applicants and none of their slots is free.
void TurnAwayFull(const Board& Board) {
    WriteLog(Board, CallerInfo.UserName + " could not apply: the NUV file is full");
    DoorWrite("\r\nNo new applications can be taken right now, please call again later.\r\n");
    PauseForKey(true);
    SetCursorShape('C', 'S');
    PortClose();
}

} // namespace

void RunApplication(const Board& Board, const DoorRules& Rules) {
    StartDoor('N', Board);
    SetCursorShape('C', 'O');
    ClearConsole();
    bool Listed = false;
    {
        BoardLock Lock(Board);
        Listed = BlacklistHolds(Lock, CallerInfo.UserName);
    }
    if (Listed && Rules.EnforceBlacklist) {
        RefuseCaller(Board);
    }
    if (!NuvFileHasRoom(Board)) {
        TurnAwayFull(Board);
        return;
    }
    NuvRecord Record = NuvNew();
    FillInfoform(Board, Record);
    DoorWrite("\x1b[25;1f" + PromptTable[9]);
    if (!StoreApplication(Board, Record, AnswerFileText(Board))) {
        TurnAwayFull(Board);
        return;
    }
    DoorWrite("\x1b[25;1f" + PromptTable[9] + std::string(23, ' '));
    PauseForKey(true);
    ShowFinal(Board);
    PauseForKey(true);
    SetCursorShape('C', 'S');
    PortClose();
}
