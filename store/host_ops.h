#pragma once
// The door's operations on the host BBS's users, whichever host keeps them:
// one table of operations for each host (the Renegade files of
// store/host_users.h, ENiGMA½'s database of store/enigma_host.h,
// Synchronet's user base of store/synchronet_host.h), the one in use chosen
// by the board's HostSetting. A host's table reads and changes
// its own records only, as the host's own tools do; what a decision does
// besides (the answer file, the blacklist, the log) is the workflows'
// (nuv/decisions.h). Each runs under the caller's lock
// (store/board_lock.h), its changes steps of the lock's group.
#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "store/board.h"
#include "store/board_lock.h"
#include "store/host_check.h"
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

// A voted-out applicant's deletion takes his record and what else the host
// keeps of him (Renegade: his USERS.IDX entries); a blacklisted caller
// refused loses his record alone.
enum class HostDeletion { Full, RecordOnly };

// Who a caller who applies is to the host: an applicant (outside the
// board's members), a member already, or no user the host knows.
enum class HostApplicant { Applicant, Member, Unknown };

// The host's pause prompt and the yes/no question after the vote menu, as
// the host writes them (pipe codes not yet expanded).
struct HostPromptTexts {
    std::string Pause, Continue;
};

struct HostOps {
    HostKind Kind;
    // The host in the sysop's words: "Renegade files", "Synchronet".
    std::string_view Name;
    // QUORIX_HOST's word for the host, before any ":", and the form the
    // sysop writes ("enigma:DIRECTORY").
    std::string_view Word;
    std::string_view Form;
    // QUORIX_HOST's value after "Word:" (HasPlace: there was a ":") and the
    // environment's other settings, into Setting: "" or what is wrong, after
    // Shown (the variable and its value).
    std::string (*ReadSetting)(std::string_view Shown, std::string_view Place, bool HasPlace,
                               const HostEnvironment& Env, HostSetting& Setting);
    // Where its files are, once the board's directories are known: the
    // setting completed, and the directories of the host's that a journal
    // may change.
    void (*Settle)(const BoardDirs& Dirs, HostSetting& Setting,
                   std::vector<std::string>& JournalDirs);
    // In the sysop's words, for the check and the tools.
    std::string (*Describe)(const HostSetting& Setting);
    // At start-up, inside the read of the configuration: the host's two
    // prompts. A host whose users cannot be read stops the door here.
    HostPromptTexts (*StartUp)(const Board& Board);
    // The standings of Names against NewUserLevel, into Table.
    void (*ReadStandings)(BoardLock& Lock, std::int16_t NewUserLevel,
                          const std::vector<std::string>& Names, HostStandingTable& Table);
    // The YES threshold's change to the applicant's record; false, with
    // nothing changed, when no user has his name.
    bool (*Validate)(BoardLock& Lock, const NuvRecord& Applicant, char ProfileLetter);
    // The user of Name deleted as the host deletes him; false, with nothing
    // changed, when no user has the name.
    bool (*Remove)(BoardLock& Lock, std::string_view Name, HostDeletion Form);
    // Who the caller Name, who applies, is to the host. Null: a host whose
    // BBS runs /N only for a new user, who applies whoever he is.
    HostApplicant (*Applicant)(BoardLock& Lock, std::string_view Name);
    // Why the host's users cannot be read and changed, or "".
    std::string (*Problem)(const Board& Board);
    // `quorix --check`'s items of the host: among the files every mode reads
    // at start-up, and among those the door changes (under the node lock).
    // Null: the host has none there.
    void (*CheckStartUp)(HostCheck& Check, const Board& Board);
    void (*CheckUsers)(HostCheck& Check, const Board& Board);
    // QUORIX.CFG line 10 judged by its first character, on a host that
    // reads it otherwise than as a Renegade profile letter; null: as one.
    CheckFinding (*ProfileLine)(char First);
};

// The hosts the door knows, and the one of a kind or of the board.
const std::vector<const HostOps*>& KnownHosts();
const HostOps& HostOf(HostKind Kind);
const HostOps& HostOf(const Board& Board);

// Reads the standings of Names (each name once) on the board's host.
void HostReadStandings(BoardLock& Lock, std::int16_t NewUserLevel, HostStandingTable& Table,
                       const std::vector<std::string>& Names);
// A name asked for; any other is not found.
HostStanding HostStandingIn(const HostStandingTable& Table, std::string_view Name);

// The host user operations on the board's host. ValidateHostUser applies the
// validation: on Renegade files the profile for ProfileLetter (QUORIX.CFG's;
// a letter outside 'A'..'Z' stops with 201 and an overflow of ShortTotal or
// LongTotal with 215, the record on disk unchanged); on ENiGMA½ the
// configured groups (an inactive user made active); on Synchronet the
// quick-validation set whose digit ProfileLetter is. False, with nothing
// changed, when no user has the applicant's name.
bool ValidateHostUser(BoardLock& Lock, const NuvRecord& Applicant, char ProfileLetter);
// Marks the user named Name deleted (Renegade: SecurityLevel 1 and the
// deleted bit, and for the full form his USERS.IDX entries, USERS.IDX checked
// before USERS.DAT is touched; ENiGMA½: account status 0; Synchronet: as
// its del_user). False, with nothing changed, when no user has that name.
bool DeleteHostUser(BoardLock& Lock, std::string_view Name,
                    HostDeletion Form = HostDeletion::RecordOnly);
// Who the caller Name is to the board's host when he applies.
HostApplicant HostApplicantStanding(BoardLock& Lock, std::string_view Name);

// Which host keeps the board's users, in the sysop's words, and why it
// cannot be used ("" when it can): for a check of the setup.
std::string HostDescription(const Board& Board);
std::string HostProblem(const Board& Board);
