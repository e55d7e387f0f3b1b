#include "config/chain_file.h"

#include <cstdint>
#include <string>

#include "config/drop_file.h"
#include "config/time_left.h"
#include "platform/os/text_file.h"

void ReadChainFile(std::string_view Dir, CallerRecord& Info) {
    ReadDropFile(DropFileIn(Dir), Info);
}

void ReadChainText(std::string_view Path, CallerRecord& Info) {
    // One value a line, as the BBS writes it; only the lines the door uses
    // are kept. A file that ends early leaves texts empty, numbers 0 (so the
    // call runs locally) and the sex at the end-of-file character. A port
    // number outside 0..255 is the range stop rather than a silently
    // wrapped port. The seconds left are read leniently: no limit when
    // they cannot be.
    TextFile File = TextOpen(Path, TextLineEnds::Any);
    Info.UserNumber = static_cast<std::int16_t>(TextReadNumberLine(File, INT16_MIN, INT16_MAX));
    Info.UserName = TextReadLine(File);
    TextSkipLines(File, 3);
    Info.Sex = TextReadCharLine(File);
    TextSkipLines(File, 1);
    Info.LastCallDate = TextReadLine(File);
    TextSkipLines(File, 2);
    Info.SecurityLevel = LenientNumber(TextReadLine(File)); // line 11
    TextSkipLines(File, 4);
    Info.SecondsLeft = TimeLeftNumber(TextReadLine(File)); // line 16
    TextSkipLines(File, 3);
    Info.Baud = static_cast<std::int32_t>(TextReadNumberLine(File, INT32_MIN, INT32_MAX));
    Info.ComPort = static_cast<std::uint8_t>(TextReadNumberLine(File, 0, 255));
    Info.Node = 0;
}
