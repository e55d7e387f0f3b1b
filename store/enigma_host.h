#pragma once
// The host's users in ENiGMA½'s SQLite database (QUORIX_HOST=enigma:DIR,
// store/enigma_users.h), behind the operations of store/host_ops.h. An
// applicant is a user whose account_status is 1 (inactive, waiting for
// activation); the YES threshold activates him (status 2) and adds him to
// the board's groups, the NO threshold disables him (status 0); no row is
// ever deleted. Each change is planned in the lock's group and made at its
// commit in one SQLite transaction, its journal entry naming the user's id.
// ENiGMA½ has no STRING.DAT: the pause prompt and the yes/no question are
// the door's own.
#include "store/enigma_users.h"
#include "store/host_ops.h"

extern const HostOps EnigmaHost;

inline constexpr std::string_view EnigmaPausePrompt = "[Press any key]";
inline constexpr std::string_view EnigmaContinuePrompt = "Go on voting? (Y/n) ";

// What the maintenance pass makes of a user as the database holds him:
// inactive, an applicant still; active, validated by the sysop; disabled
// or locked, deleted by him - and so is a user whose row is gone, as
// ENiGMA½ removes a user only at the sysop's hand.
HostStanding EnigmaStandingOf(const EnigmaUser& User);
