/*
 * Passes each operation on the host's users to the table of functions of the host that keeps them.
 * HostOf finds the table by the kind in the board's host setting, reached through the lock's files
 * or the board itself, and the call goes through that table's pointer. No user record is read or
 * changed here.
 */
#include "store/host_ops.h"

#include "store/enigma_host.h"
#include "store/host_users.h"
#include "store/synchronet_host.h"

const std::vector<const HostOps*>& KnownHosts() {
    // The first is the host of a board whose QUORIX_HOST is unset.
    static const std::vector<const HostOps*> Hosts = {&RenegadeHost, &EnigmaHost, &SynchronetHost};
    return Hosts;
}

const HostOps& HostOf(HostKind Kind) {
    for (const HostOps* Host : KnownHosts()) {
        if (Host->Kind == Kind) {
            return *Host;
        }
    }
    // A kind that no table carries gets the first host, so the reference returned is a real one.
    return *KnownHosts().front();
}

const HostOps& HostOf(const Board& Board) {
    return HostOf(Board.Host.Kind);
}

void HostReadStandings(BoardLock& Lock, std::int16_t NewUserLevel, HostStandingTable& Table,
                       const std::vector<std::string>& Names) {
    // Emptied first, so that a table used before keeps no standing of its earlier names.
    Table = {};
    HostOf(Lock.Files()).ReadStandings(Lock, NewUserLevel, Names, Table);
}

HostStanding HostStandingIn(const HostStandingTable& Table, std::string_view Name) {
    auto At = Table.Index.find(std::string(Name));
    return At != Table.Index.end() ? Table.Standings[At->second] : HostStanding{};
}

bool ValidateHostUser(BoardLock& Lock, const NuvRecord& Applicant, char ProfileLetter) {
    return HostOf(Lock.Files()).Validate(Lock, Applicant, ProfileLetter);
}

bool DeleteHostUser(BoardLock& Lock, std::string_view Name, HostDeletion Form) {
    return HostOf(Lock.Files()).Remove(Lock, Name, Form);
}

HostApplicant HostApplicantStanding(BoardLock& Lock, std::string_view Name) {
    const HostOps& Host = HostOf(Lock.Files());
    return Host.Applicant != nullptr ? Host.Applicant(Lock, Name) : HostApplicant::Applicant;
}

std::string HostDescription(const Board& Board) {
    return HostSettingText(Board.Host);
}

std::string HostProblem(const Board& Board) {
    return HostOf(Board).Problem(Board);
}
