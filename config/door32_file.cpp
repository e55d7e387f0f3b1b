#include "config/door32_file.h"

#include <cstdint>
#include <string>

#include "config/time_left.h"
#include "platform/line/fossil_handle.h"
#include "platform/os/text_file.h"

namespace {

enum : int { CommLocal = 0, CommSerial = 1, CommTelnet = 2 };

// DOOR32.SYS names no port: a remote call is on the door's first.
constexpr std::uint8_t Door32Port = 1;

} // namespace

void ReadDoor32File(std::string_view Path, CallerRecord& Info) {
    // A file that ends early leaves numbers at 0 and texts empty, so it is a
    // local call; a comm type other than 0, 1 and 2 is the range stop.
    TextFile File = TextOpen(Path, TextLineEnds::Any);
    const int Comm = static_cast<int>(TextReadNumberLine(File, CommLocal, CommTelnet));
    // A file that ends after its comm type names no handle (not descriptor 0).
    const bool HandleGiven = !TextEof(File);
    const std::int64_t Handle = TextReadNumberLine(File, INT32_MIN, INT32_MAX);
    const std::int32_t Baud =
        static_cast<std::int32_t>(TextReadNumberLine(File, INT32_MIN, INT32_MAX));
    TextSkipLines(File, 1);
    Info.UserNumber = static_cast<std::int16_t>(TextReadNumberLine(File, INT16_MIN, INT16_MAX));
    TextSkipLines(File, 1);
    Info.UserName = TextReadLine(File);
    Info.SecurityLevel = LenientNumber(TextReadLine(File)); // line 8
    // The minutes left are read leniently: no limit when they cannot be.
    const std::optional<std::int32_t> MinutesLeft = TimeLeftNumber(TextReadLine(File));
    Info.SecondsLeft.reset();
    if (MinutesLeft) {
        Info.SecondsLeft = std::int64_t{*MinutesLeft} * 60;
    }
    TextSkipLines(File, 1);
    Info.Node = static_cast<std::uint16_t>(TextReadNumberLine(File, 0, UINT16_MAX));
    Info.Sex = 0;
    Info.LastCallDate.clear();

    if (Comm == CommLocal) {
        Info.Baud = 0;
        Info.ComPort = 0;
        return;
    }
    // The comm type says the caller is remote, whatever the speed line holds.
    Info.Baud = Baud > 0 ? Baud : 1;
    Info.ComPort = Door32Port;
    if (Comm == CommTelnet && HandleGiven && Handle >= 0) {
        FossilUseHandle(Door32Port, static_cast<int>(Handle));
    }
}
