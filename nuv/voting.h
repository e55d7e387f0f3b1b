#pragma once
// The voting mode /V: the caller votes on every applicant in limbo he has
// not voted on yet, then sees how the open cases he voted on stand. Several
// nodes may vote at once: each vote is joined to the record as it is on disk
// under the node lock, so no node's vote overwrites another's.
#include "call/call.h"
#include "config/config.h"
#include "store/board.h"

// The call after its start: ends with the closing screen (Finish), unless
// the caller's line ends it first.
[[nodiscard]] CallEnding RunVoting(const Board& Board, const DoorRules& Rules, Call& Call);
