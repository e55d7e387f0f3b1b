#pragma once
// `quorix --check`, run in the board's directory as the door is: reads
// everything a door call would read - QUORIX.CFG line by line, the drop
// file, nuvstr.ans, the host's files, the screens, the NUV file, the
// journal and the lock file - and writes nothing. One line per item on
// standard output, OK, WARN (works, but looks wrong) or FAIL, with what to
// do; the judgements are shell/board_check_rules.h's.
//
// A file the door would stop at is a FAIL line and the check goes on; it
// never applies a journal, creates no file (not even the lock file) and
// holds the node lock only while it reads the files the door changes.

#include <string>

// Drop: `--drop`'s path, read in DropDir's place; empty: DropDir. Returns
// the exit code: 0 when no item failed, 1 otherwise.
int RunBoardCheck(const std::string& Drop = "");
