#pragma once
// The host's user files as the test board keeps them: a caller found by his
// name, a new user signed up. Every operation holds the node lock, as the
// door's own do.
#include <cstdint>
#include <string>

#include "store/board.h"
#include "tools/bbs_rules.h"

enum class BbsUserFile { Absent, Present, Deleted };

struct BbsUser {
    BbsUserFile State = BbsUserFile::Absent;
    std::uint32_t Number = 0; // record number in USERS.DAT, from 0
    std::string Name;         // as USERS.DAT spells it
    BbsCaller Caller;
    bool SignedUp = false; // added by this look-up
};

// The first USERS.DAT record whose name matches Typed without regard to
// case and is not deleted (Present); a name only deleted records hold is
// Deleted; otherwise, with SignUp set, a new user is added at the new-user
// level - a USERS.DAT record at the end of the file and, as the host signs
// a user up, two USERS.IDX entries (handle and real name, both the name
// typed) appended and linked into the index's tree - and he is Present. Caller.OpenCase: a NUV
// record of his that is not Closed. One hold of Board's lock for all of it.
enum class BbsSignUp { No, Yes };
BbsUser BbsLookUp(const Board& Board, std::int16_t NewUserLevel, const std::string& Typed,
                  BbsSignUp SignUp);
