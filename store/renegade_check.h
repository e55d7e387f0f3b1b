#pragma once
// `quorix --check`'s items for a board whose users are in Renegade files:
// STRING.DAT and RENEGADE.DAT among the files every mode reads at start-up,
// USERS.DAT and USERS.IDX among those the door changes; and their
// judgements as pure functions.
#include <cstdint>
#include <string_view>

#include "store/board.h"
#include "store/host_check.h"
#include "store/host_records.h"

// The validation profile of QUORIX.CFG line 10 against the new-user level.
CheckFinding ProfileFinding(char Letter, const ValidationProfile& Profile,
                            std::int16_t NewUserLevel);

// USERS.DAT by its size, USERS.IDX by its bytes (the layout checks the door
// makes before it writes either), and whether this user may write them.
CheckFinding UsersFileFinding(std::string_view Bytes, bool Writable);
CheckFinding IndexFileFinding(std::string_view Bytes, bool Writable);

// STRING.DAT and RENEGADE.DAT.
void RenegadeCheckStartUp(HostCheck& C, const Board& B);
// USERS.DAT (its names become C.HasUser when it reads whole) and USERS.IDX.
void RenegadeCheckUsers(HostCheck& C, const Board& B);
