#pragma once
// The new user application /N: a blacklisted caller is refused; anyone else
// fills out the infoform, his answers are saved as his answer file and his
// record is stored in the NUV file, open for voting.
#include "call/call.h"
#include "config/config.h"
#include "store/board.h"

// The call after its start: a completed application, and one turned away
// because the NUV file is full, end Completed; a refused caller's call ends
// HungUp; the caller's line may end it first.
[[nodiscard]] CallEnding RunApplication(const Board& Board, const DoorRules& Rules,
                                        const Call& Call);
