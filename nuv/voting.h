#pragma once
// The voting mode /V: the caller votes on every applicant in limbo he has
// not voted on yet, then sees how the open cases he voted on stand. Several
// nodes may vote at once: each vote is joined to the record as it is on disk
// under the node lock, so no node's vote overwrites another's.
#include "config/config.h"
#include "store/board.h"

// The whole call; ends the program through FinishDoor.
[[noreturn]] void RunVoting(const Board& Board, const DoorRules& Rules);
