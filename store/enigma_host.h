#pragma once
// The host's users in ENiGMA½'s SQLite database (QUORIX_HOST=enigma:DIR,
// store/enigma_users.h), behind the operations of store/host_ops.h. An
// applicant is a user outside the board's groups (QUORIX_ENIGMA_GROUPS)
// whose account_status is 2 (active: ENiGMA½ logs him on and its ACS, such
// as GM[users], keep him out of the members' areas) or 1 (inactive, from a
// board that once had requireActivation on). The YES threshold adds him to
// the groups, an inactive one made active (2); the NO threshold disables him
// (status 0); no row is ever deleted. Each change is planned in the lock's group and made at its
// commit in one SQLite transaction, its journal entry naming the user's id.
// ENiGMA½ has no STRING.DAT: the pause prompt and the yes/no question are
// the door's own.
#include "store/enigma_users.h"
#include "store/host_ops.h"

extern const HostOps EnigmaHost;

inline constexpr std::string_view EnigmaPausePrompt = "[Press any key]";
inline constexpr std::string_view EnigmaContinuePrompt = "Go on voting? (Y/n) ";

// What the maintenance pass makes of a user as the database holds him: in
// every one of the groups, validated by the sysop; disabled, deleted by him -
// and so is a user whose row is gone, as ENiGMA½ removes a user only at the
// sysop's hand. Locked is no change: ENiGMA½ locks an account by itself
// after failed logons and gives it its previous status back later. Active or
// inactive outside the groups, an applicant still.
HostStanding EnigmaStandingOf(const EnigmaUser& User);
