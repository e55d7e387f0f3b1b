/*
 * Reads a DOOR.SYS drop file into a CallerRecord. The format has no keys, so a value is known only
 * by its place: each read takes the next line and TextSkipLines passes over those not wanted,
 * which makes the order of the calls and the skip counts the map of the file. DoorSysPort reads
 * the first line by itself and leaves the limit of 255 to ReadDoorSysFile, so that the two faults
 * stop with different codes.
 */
#include "config/door_sys_file.h"

#include <string>

#include "config/time_left.h"
#include "platform/os/ascii_case.h"
#include "platform/os/run_error.h"
#include "platform/os/text_file.h"

namespace {

bool IsBlank(char Ch) {
    return Ch == ' ' || Ch == '\t';
}

std::string_view Trimmed(std::string_view Line) {
    while (!Line.empty() && IsBlank(Line.front())) {
        Line.remove_prefix(1);
    }
    while (!Line.empty() && IsBlank(Line.back())) {
        Line.remove_suffix(1);
    }
    return Line;
}

// Used in the message alone; which line is read as the name follows from the skips before it.
constexpr int NameLine = 10;

} // namespace

std::optional<std::uint16_t> DoorSysPort(std::string_view Line) {
    std::string_view Text = Trimmed(Line);
    if (Text.size() < 4 || !AsciiSameIgnoringCase(Text.substr(0, 3), "COM")) {
        return std::nullopt;
    }
    Text.remove_prefix(3);
    if (Text.back() == ':') {
        Text.remove_suffix(1);
    }
    // Empty here means "COM:", with no number. Five digits make at most 99999, so the sum below
    // cannot overflow before it is held against 65535.
    if (Text.empty() || Text.size() > 5) {
        return std::nullopt;
    }
    std::uint32_t Port = 0;
    for (char Ch : Text) {
        if (Ch < '0' || Ch > '9') {
            return std::nullopt;
        }
        Port = Port * 10 + static_cast<std::uint32_t>(Ch - '0');
    }
    if (Port > UINT16_MAX) {
        return std::nullopt;
    }
    return static_cast<std::uint16_t>(Port);
}

void ReadDoorSysFile(std::string_view Path, CallerRecord& Info) {
    TextFile File = TextOpen(Path, TextLineEnds::Any);
    std::uint16_t Port = 0;
    if (!TextEof(File)) {
        const std::string Line = TextReadLine(File);
        const std::optional<std::uint16_t> Named = DoorSysPort(Line);
        const std::string Where = File.File.Path + ", line 1 ('" + Line + "')";
        if (!Named) {
            RunError(DosInvalidNumber, "read the port from " + Where + ": not COM0: to COM255:");
        }
        if (*Named > 255) {
            RunError(DosRangeError, "read the port from " + Where + ": not COM0: to COM255:");
        }
        Port = *Named;
    }
    const std::int32_t Baud =
        static_cast<std::int32_t>(TextReadNumberLine(File, INT32_MIN, INT32_MAX));
    TextSkipLines(File, 1);
    Info.Node = static_cast<std::uint16_t>(TextReadNumberLine(File, 0, UINT16_MAX));
    TextSkipLines(File, 5);
    if (TextEof(File)) {
        // A call for nobody would vote and apply under an empty name.
        RunError(DosReadFault, "read the caller's name from " + File.File.Path + ", line " +
                                   std::to_string(NameLine) + ": the file ends before it");
    }
    const std::string RealName = TextReadLine(File);
    TextSkipLines(File, 4);
    Info.SecurityLevel = static_cast<std::int16_t>(TextReadNumberLine(File, INT16_MIN, INT16_MAX));
    TextSkipLines(File, 1);
    Info.LastCallDate = TextReadLine(File);
    // The time left is read leniently: no limit when it cannot be.
    const std::string Seconds = TextReadLine(File); // line 18
    const std::string Minutes = TextReadLine(File); // line 19
    Info.SecondsLeft.reset();
    // The minutes count only when the seconds are blank. Seconds that hold text but no number,
    // such as "soon", give no limit even if the minutes are good.
    if (!Trimmed(Seconds).empty()) {
        if (const std::optional<std::int32_t> Left = TimeLeftNumber(Seconds)) {
            Info.SecondsLeft = *Left;
        }
    } else if (const std::optional<std::int32_t> Left = TimeLeftNumber(Minutes)) {
        // Widened before the multiplication, as a large count of minutes times 60 may not fit 32
        // bits.
        Info.SecondsLeft = std::int64_t{*Left} * 60;
    }
    TextSkipLines(File, 16);
    const std::string Alias = TextReadLine(File); // line 36
    Info.UserName = Trimmed(Alias).empty() ? RealName : Alias;
    Info.UserNumber = 0;
    Info.Sex = 0;
    // Either sign of a local call clears both fields, so a port never goes with a speed of 0, nor
    // a speed with port 0.
    if (Port == 0 || Baud <= 0) {
        Info.Baud = 0;
        Info.ComPort = 0;
        return;
    }
    Info.Baud = Baud;
    Info.ComPort = static_cast<std::uint8_t>(Port);
}
