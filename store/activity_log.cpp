#include "store/activity_log.h"

#include <fcntl.h>
#include <unistd.h>

#include "platform/os/clock.h"
#include "platform/os/console.h"
#include "platform/os/exit_chain.h"
#include "platform/os/files.h"
#include "store/board_lock.h"
#include "term/door_output.h"

std::string LogLine(std::string_view Message) {
    ClockReading Now = ClockNow();
    std::string Line = TwoDigits(static_cast<std::uint16_t>(Now.Month)) + "/" +
                       TwoDigits(static_cast<std::uint16_t>(Now.Day)) + "/" +
                       std::to_string(Now.Year) + " " +
                       TwoDigits(static_cast<std::uint16_t>(Now.Hour)) + ":" +
                       TwoDigits(static_cast<std::uint16_t>(Now.Minute)) + " ";
    // A record's name whose length byte is larger than its field reads as
    // the whole field, its unused NUL bytes among it: they never reach the
    // log.
    for (char Ch : Message) {
        if (Ch != '\0') {
            Line += Ch;
        }
    }
    return CutText(Line);
}

namespace {

// The log a stop is recorded in, found on disk when the board was known:
// nothing at the stop itself may stop again.
std::string& StopLogPath = *new std::string;

void RecordStop(std::string_view Report) {
    const std::string Line = LogLine(Report) + "\r\n";
    int Fd =
        ::open(StopLogPath.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0666);
    if (Fd >= 0) {
        (void)!::write(Fd, Line.data(), Line.size());
        ::close(Fd);
    }
}

// One write, so a line from another node never lands inside this one.
void PlanLine(BoardLock& Lock, const std::string& Line) {
    Lock.Changes().AppendLine(Lock.Files().LogFile, Line);
}

} // namespace

void WriteLog(BoardLock& Lock, std::string_view Message) {
    PlanLine(Lock, LogLine(Message));
}

void WriteLog(const Board& Board, std::string_view Message) {
    const std::string Line = LogLine(Message);
    BoardLock Lock(Board);
    PlanLine(Lock, Line);
    Lock.Commit();
}

void WriteJournalReport(const Board& Board, std::string_view Message) {
    // The lock is held already; its group is not open yet.
    const std::string Line = LogLine(Message);
    {
        CriticalRegion Region;
        JournalAppendLineNow(Board.LogFile, Line);
    }
    ConsoleWriteLine(std::string(Message));
}

void LogRecordStops(const Board& Board) {
    StopLogPath = FileDiskPath(Board.LogFile);
    HaltSetStopLog(&RecordStop);
}
