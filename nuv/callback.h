#pragma once
// The callback check /C: an applicant who calls again is shown how the vote
// on him stands; a decided case is finished - a validated applicant's
// answer file kept, a voted-out applicant deleted, blacklisted, told and
// hung up.
#include "call/call.h"
#include "config/config.h"
#include "store/board.h"

// The call after its start: ends with the closing screen (Finish), or
// HungUp for a voted-out applicant; the caller's line may end it first.
[[nodiscard]] CallEnding RunCallbackCheck(const Board& Board, const DoorRules& Rules,
                                          const Call& Call);
