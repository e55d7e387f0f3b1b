#pragma once
// BLAKLIST.TXT in DataDir: the names of users voted out or deleted, one a
// line. Lines are only ever added. The list is the one in DataDir itself: a
// file of that name in the current directory is not looked at.
#include <string_view>

class BoardLock;

// Adds Name as a line (ended by CR LF), creating the file when it is absent:
// a step of Lock's group, made with the decision it belongs to, and made
// once.
void AppendBlacklist(BoardLock& Lock, std::string_view Name);

// True when a line of BLAKLIST.TXT equals Name exactly (lines of up to 255
// characters, ended by CR LF, CR or LF). A missing file is created empty at
// once.
bool BlacklistHolds(BoardLock& Lock, std::string_view Name);
