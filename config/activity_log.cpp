#include "config/activity_log.h"

#include <string>

#include "config/config.h"
#include "platform/clock.h"
#include "platform/critical.h"
#include "platform/files.h"
#include "platform/text_file.h"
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

    CriticalSection Section;
    // The log is DataDir's: one of that name in the current directory does
    // not count.
    std::string Path = DoorConfig.DataDir + "QUORIX.LOG";
    PlatformFile Log = FileIsRegular(Path) ? FileOpen(Path, FileMode::Append) : FileCreate(Path);
    // One write, so a line from another node never lands inside this one.
    TextAppendLine(Log, Line);
    FileClose(Log);
}
