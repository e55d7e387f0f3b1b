#pragma once
// The new user application /N: a blacklisted caller is refused; anyone else
// fills out the infoform, his answers are saved as his answer file and his
// record is stored in the NUV file, open for voting.
#include "config/config.h"
#include "store/board.h"

// Returns after a completed application (exit code 0 follows); a refused
// caller's call ends here with exit code 1.
void RunApplication(const Board& Board, const DoorRules& Rules);
