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
    // The existence test also looks in the current directory; a log found
    // only there still means "append", and the open in DataDir then stops.
    std::string Path = DoorConfig.DataDir + "QUORIX.LOG";
    PlatformFile Log = FindFile("QUORIX.LOG", DoorConfig.DataDir).empty()
                           ? FileCreate(Path)
                           : FileOpen(Path, FileMode::Append);
    // One write, so a line from another node never lands inside this one.
    TextAppendLine(Log, Line);
    FileClose(Log);
}
