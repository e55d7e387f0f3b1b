#pragma once
// The callback check /C: an applicant who calls again is shown how the vote
// on him stands; a decided case is finished - a validated applicant's
// answer file kept, a voted-out applicant deleted, blacklisted, told and
// hung up.
#include "config/config.h"
#include "store/board.h"

// Ends the program: through FinishDoor, or after hanging up a voted-out
// applicant.
[[noreturn]] void RunCallbackCheck(const Board& Board, const DoorRules& Rules);
