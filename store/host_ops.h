#pragma once
// The door's operations on the host BBS's users, whichever host keeps them:
// one table of operations for each host (the Renegade files of
// store/host_users.h, ENiGMA½'s database of store/enigma_host.h), the one in
// use chosen by the board's HostSetting. Each runs under the caller's lock
// (store/board_lock.h), its changes steps of the lock's group.
#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "store/board.h"
#include "store/board_lock.h"
#include "store/nuv_record.h"

// Where a user stands against the new-user level: at it (an applicant in
// limbo), above it (validated by the sysop) or below it (lowered by him).
enum class HostLevel { NewUser, Above, Below };

// What the maintenance pass reads of an applicant in the host's users.
struct HostStanding {
    bool Found = false;
    HostLevel Level = HostLevel::NewUser;
    bool Deleted = false; // the sysop deleted him by hand
    // His record number in USERS.DAT; 0 on a host without one.
    std::uint32_t RecordNumber = 0;
};

// The standings of a set of names, read at once.
struct HostStandingTable {
    std::vector<HostStanding> Standings;
    std::unordered_map<std::string, std::size_t> Index; // name -> standing
};

// The full deletion of a voted-out applicant, or the host record alone (a
// blacklisted caller refused).
enum class HostDeletion { Full, RecordOnly };

// The host's pause prompt and the yes/no question after the vote menu, as
// the host writes them (pipe codes not yet expanded).
struct HostPromptTexts {
    std::string Pause, Continue;
};

struct HostOps {
    // At start-up, inside the read of the configuration: the host's two
    // prompts. A host whose users cannot be read stops the door here.
    HostPromptTexts (*StartUp)(const Board& Board);
    // The standings of Names against NewUserLevel, into Table.
    void (*ReadStandings)(BoardLock& Lock, std::int16_t NewUserLevel,
                          const std::vector<std::string>& Names, HostStandingTable& Table);
    // The YES threshold; false, with nothing changed, when no user has the
    // applicant's name.
    bool (*Validate)(BoardLock& Lock, const NuvRecord& Applicant, char ProfileLetter);
    // The NO threshold; false, with nothing of it done, when no user has
    // the name. Full: the host record, the answer file InfoFileName erased,
    // the name blacklisted, and what else the host keeps of him.
    bool (*Delete)(BoardLock& Lock, std::string_view Name, HostDeletion Form,
                   std::string_view InfoFileName);
    // Why the host's users cannot be read and changed, or "".
    std::string (*Problem)(const Board& Board);
};

// The operations of the host that keeps the board's users.
const HostOps& HostOf(const Board& Board);

// Reads the standings of Names (each name once) on the board's host.
void HostReadStandings(BoardLock& Lock, std::int16_t NewUserLevel, HostStandingTable& Table,
                       const std::vector<std::string>& Names);
// A name asked for; any other is not found.
HostStanding HostStandingIn(const HostStandingTable& Table, std::string_view Name);

// The host user operations on the board's host. ValidateHostUser applies the
// validation: on Renegade files the profile for ProfileLetter (QUORIX.CFG's;
// a letter outside 'A'..'Z' stops with 201 and an overflow of ShortTotal or
// LongTotal with 215, the record on disk unchanged); on ENiGMA½ account
// status 2 and the configured groups. False, with nothing changed, when no
// user has the applicant's name.
bool ValidateHostUser(BoardLock& Lock, const NuvRecord& Applicant, char ProfileLetter);
// Marks the user named Name deleted (Renegade: SecurityLevel 1 and the
// deleted bit; ENiGMA½: account status 0). False, with nothing changed,
// when no user has that name.
bool DeleteHostUser(BoardLock& Lock, std::string_view Name);
// The full form: the same, then the answer file InfoFileName is erased, the
// name goes into BLAKLIST.TXT and, on Renegade files, the user's USERS.IDX
// entries are marked (USERS.IDX is checked before USERS.DAT is touched).
// False, with nothing of this done, when no user has that name.
bool DeleteHostUser(BoardLock& Lock, std::string_view Name, std::string_view InfoFileName);

// Which host keeps the board's users, in the sysop's words, and why it
// cannot be used ("" when it can): for a check of the setup.
std::string HostDescription(const Board& Board);
std::string HostProblem(const Board& Board);
