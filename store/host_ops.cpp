/*
 * Routes each operation on the host's users to the table of functions for the board's host. The
 * lock-based calls find that table through Lock.Files(), so callers need not know which host is in
 * use. HostReadStandings must fill a table before HostStandingIn can look names up in it.
 */
#include "store/host_ops.h"

#include "store/enigma_host.h"
#include "store/host_users.h"

const HostOps& HostOf(const Board& Board) {
    switch (Board.Host.Kind) {
    case HostKind::Enigma:
        return EnigmaHost;
    case HostKind::Renegade:
        break;
    }
    return RenegadeHost;
}

void HostReadStandings(BoardLock& Lock, std::int16_t NewUserLevel, HostStandingTable& Table,
                       const std::vector<std::string>& Names) {
    // Emptied first, so that standings from an earlier read cannot answer for names of this one.
    Table = {};
    HostOf(Lock.Files()).ReadStandings(Lock, NewUserLevel, Names, Table);
}

HostStanding HostStandingIn(const HostStandingTable& Table, std::string_view Name) {
    // The lookup matches the name exactly, letter case included.
    auto At = Table.Index.find(std::string(Name));
    return At != Table.Index.end() ? Table.Standings[At->second] : HostStanding{};
}

bool ValidateHostUser(BoardLock& Lock, const NuvRecord& Applicant, char ProfileLetter) {
    return HostOf(Lock.Files()).Validate(Lock, Applicant, ProfileLetter);
}

bool DeleteHostUser(BoardLock& Lock, std::string_view Name) {
    return HostOf(Lock.Files()).Delete(Lock, Name, HostDeletion::RecordOnly, "");
}

bool DeleteHostUser(BoardLock& Lock, std::string_view Name, std::string_view InfoFileName) {
    return HostOf(Lock.Files()).Delete(Lock, Name, HostDeletion::Full, InfoFileName);
}

std::string HostDescription(const Board& Board) {
    return HostSettingText(Board.Host);
}

std::string HostProblem(const Board& Board) {
    return HostOf(Board).Problem(Board);
}
