#pragma once
// The sysop's commands on one case (quorix --validate, --vote-out, --reopen,
// --close NAME), their judgements as pure functions: which record the name
// is, whether the command may act on it, and the line that says what was
// done.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "store/nuv_record.h"

enum class SysopCommand { Validate, VoteOut, Reopen, Close };

// "--validate" and the others; none for any other word.
std::optional<SysopCommand> SysopCommandOf(std::string_view Word);
std::string SysopCommandWord(SysopCommand Command);

// The record of the case not Closed whose Name is Name (cut to the NUV
// file's 36 characters), exactly, as the maintenance pass and voting match
// names; its number counted from 1. No such case, or two: 0 and why, naming
// cases whose names differ only in letter case.
struct SysopFound {
    std::uint32_t Number = 0;
    std::string Why;
};
SysopFound SysopFindCase(const std::vector<NuvRecord>& Records, std::string_view Name);

// Why Command may not act on the case, or "": --validate and --vote-out on
// an open case or one waiting for the sysop; --reopen on one the door set
// aside (waiting for the sysop, or more votes than voters); --close on any
// case not closed. Each voter casts VotesPerVoter votes on the board's vote
// screen.
std::string SysopRefusal(SysopCommand Command, const NuvRecord& Record, int VotesPerVoter);

// What the command did, in one line, from the record before and after.
std::string SysopDoneLine(SysopCommand Command, const NuvRecord& Before, const NuvRecord& After);

// What --validate or --vote-out did when the host had no user of the name.
std::string SysopGoneLine(SysopCommand Command, const NuvRecord& After);
