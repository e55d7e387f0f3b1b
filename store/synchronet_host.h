#pragma once
// The host's users in a Synchronet board's user base
// (QUORIX_HOST=synchronet:CTRL, or $SBBSCTRL), behind the operations of
// store/host_ops.h. Synchronet has no state of a user awaiting validation:
// an applicant is a user at QUORIX.CFG's new-user level (set it to main.ini's
// [newuser] level). The YES threshold quick-validates him with the set of
// main.ini's [valset:N], N the digit of QUORIX.CFG's profile line, as
// Synchronet's user editor does; the NO threshold deletes him as its
// del_user does. Each change is planned in the lock's group and made at its
// commit under Synchronet's own locks (store/synchronet_journal.h).
// Synchronet's prompts are not the door's to read: the pause prompt and the
// yes/no question are the door's own.
#include "store/host_ops.h"
#include "store/synchronet_ini.h"
#include "store/synchronet_records.h"

extern const HostOps SynchronetHost;

inline constexpr std::string_view SbbsPausePrompt = "[Press any key]";
inline constexpr std::string_view SbbsContinuePrompt = "Go on voting? (Y/n) ";

// Where a user stands for the maintenance pass, from his record: his level
// against the new-user level; deleted or deactivated by the sysop.
HostStanding SbbsStandingOf(const SbbsRecord& Record, std::int16_t NewUserLevel);

// The quick-validation set QUORIX.CFG's profile line names (a digit 0 to
// 9), or why there is none: not a digit, or main.ini has no such set.
std::string SbbsValSetFor(char ProfileLetter, const SbbsMainIni& Ini, SbbsValSet& Set);
