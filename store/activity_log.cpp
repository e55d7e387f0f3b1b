#include "store/activity_log.h"

#include <fcntl.h>
#include <string>
#include <unistd.h>

#include "config/config.h"
#include "platform/os/clock.h"
#include "platform/os/console.h"
#include "platform/os/exit_chain.h"
#include "platform/os/files.h"
#include "store/critical.h"
#include "store/write_journal.h"
#include "term/door_output.h"

namespace {

// "MM/DD/YYYY HH:MM " and the message, cut as every text is.
std::string DatedLine(std::string_view Message) {
    ClockReading Now = ClockNow();
    std::string Line = TwoDigits(static_cast<std::uint16_t>(Now.Month)) + "/" +
                       TwoDigits(static_cast<std::uint16_t>(Now.Day)) + "/" +
                       std::to_string(Now.Year) + " " +
                       TwoDigits(static_cast<std::uint16_t>(Now.Hour)) + ":" +
                       TwoDigits(static_cast<std::uint16_t>(Now.Minute)) + " ";
    Line += Message;
    return CutText(Line);
}

// The log a stop is recorded in, found on disk when the board was known:
// nothing at the stop itself may stop again.
std::string& StopLogPath = *new std::string;

void RecordStop(std::string_view Report) {
    const std::string Line = DatedLine(Report) + "\r\n";
    int Fd = ::open(StopLogPath.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0666);
    if (Fd >= 0) {
        (void)!::write(Fd, Line.data(), Line.size());
        ::close(Fd);
    }
}

} // namespace

void LogRecordStops(const std::string& DataDir) {
    StopLogPath = FileDiskPath(DataDir + "QUORIX.LOG");
    HaltSetStopLog(&RecordStop);
}

void WriteLog(std::string_view Message) {
    // The clock is read before the critical section, so the section holds
    // only the file work.
    const std::string Line = DatedLine(Message);

    // Inside a bracket the line is a step of its group: it is there when
    // the changes it tells of are, and only then. One write, so a line from
    // another node never lands inside this one.
    CriticalSection Section;
    JournalAppendLine(DoorConfig.DataDir + "QUORIX.LOG", Line);
}

void WriteJournalReport(std::string_view Message) {
    WriteLog(Message);
    ConsoleWriteLine(std::string(Message));
}
