#pragma once
// The drop file CHAIN.TXT that the BBS writes for the caller.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

struct CallerRecord {
    std::string UserName;        // line 2
    std::int16_t UserNumber = 0; // line 1
    char Sex = 0;                // line 6
    std::string LastCallDate;    // line 8
    std::int32_t Baud = 0;       // line 20; 0 for a caller at the local keyboard
    std::uint8_t ComPort = 0;    // line 21
    std::uint16_t Node = 0;      // DOOR32.SYS line 11, DOOR.SYS line 4; CHAIN.TXT names none
    // CHAIN.TXT line 11 and DOOR32.SYS line 8, read leniently
    // (LenientNumber: nothing when the line is missing or cannot be read, 0
    // a level like any other); DOOR.SYS
    // line 15 as its reader reads its numbers.
    std::optional<std::int32_t> SecurityLevel;
    // The caller's time left at the door's start, in seconds: CHAIN.TXT line
    // 16, DOOR32.SYS line 9 (minutes), DOOR.SYS line 18 (or 19, minutes);
    // nothing when the line is missing or cannot be read
    // (config/time_left.h), which sets no limit.
    std::optional<std::int64_t> SecondsLeft;
};

// Reads the drop file Dir holds: CHAIN.TXT, else DOOR32.SYS
// (config/door32_file.h), else DOOR.SYS (config/door_sys_file.h); none: the
// stop for the missing CHAIN.TXT (config/drop_file.h). It takes no bracket
// itself: the door call's start brackets it.
void ReadChainFile(std::string_view Dir, CallerRecord& Info);
// Reads the CHAIN.TXT at Path.
void ReadChainText(std::string_view Path, CallerRecord& Info);
