#include "store/activity_log.h"

#include <string>

#include "config/config.h"
#include "platform/os/clock.h"
#include "platform/os/console.h"
#include "platform/os/files.h"
#include "store/critical.h"
#include "store/write_journal.h"
#include "term/door_output.h"

void WriteLog(std::string_view Message) {
    // The clock is read before the critical section, so the section holds
    // only the file work.
    ClockReading Now = ClockNow();
    std::string Line = TwoDigits(static_cast<std::uint16_t>(Now.Month)) + "/" +
                       TwoDigits(static_cast<std::uint16_t>(Now.Day)) + "/" +
                       std::to_string(Now.Year) + " " +
                       TwoDigits(static_cast<std::uint16_t>(Now.Hour)) + ":" +
                       TwoDigits(static_cast<std::uint16_t>(Now.Minute)) + " ";
    Line += Message;
    Line = CutText(Line);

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
