#include "nuv/maintenance.h"

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "nuv/decisions.h"
#include "nuv/notice.h"
#include "nuv/screens.h"
#include "nuv/vote_rules.h"
#include "platform/os/run_error.h"
#include "store/activity_log.h"
#include "store/board_lock.h"
#include "store/host_ops.h"
#include "store/nuv_record.h"

namespace {

// The pass counts records in 16-bit signed numbers.
constexpr std::uint32_t MaintenanceMaxNumber = 32767;

// The sysop deleted the user by hand: the case is over, the answers are thrown away and the name
// may not apply again.
void CloseDeleted(BoardLock& Lock, NuvCase& Applicant) {
    Applicant.Closed = true;
    ForgetDeletedApplicant(Lock, Applicant.Name, Applicant.InfoFileName);
}

// What the sysop changed in the host's record of an open applicant.
void Reconcile(BoardLock& Lock, NuvCase& Applicant, const HostStanding& User) {
    if (!User.Found) {
        // A stale record must not stop every later run of the door. A name
        // the host renamed or changed the case of is no reason to ban it or
        // throw the answers away: the case is closed, nothing more.
        WriteLog(Lock, Applicant.Name + " not in user file, removing from NUV");
        Applicant.Closed = true;
        return;
    }
    if (User.RecordNumber > MaintenanceMaxNumber) {
        RunError(DosRangeError, "USERS.DAT record " + std::to_string(User.RecordNumber) + " of " +
                                    Applicant.Name + " lies beyond record 32767");
    }
    if (!Applicant.Validated && User.Level == HostLevel::Above) {
        WriteLog(Lock, Applicant.Name + " VALIDATED by Sysop, removing from NUV");
        Applicant.Validated = true;
    }
    if (!Applicant.Nuked && User.Level == HostLevel::Below) {
        WriteLog(Lock, Applicant.Name + " CHANGED by Sysop, removing from NUV");
        Applicant.Nuked = true;
    }
    if (User.Deleted) {
        CloseDeleted(Lock, Applicant);
    }
}

// The flags the pass set on one open applicant, counted.
void CountChanges(MaintenanceCounts& Counts, const NuvCase& Was, const NuvCase& Now) {
    Counts.Validated += Now.Validated && !Was.Validated;
    Counts.VotedOut += Now.Nuked && !Was.Nuked;
    Counts.Closed += Now.Closed && !Was.Closed;
}

// The NUV file is read a few records at a time, into one buffer.
constexpr std::uint32_t ReadBatch = 16;

// Every record's case, in file order.
std::vector<NuvCase> ReadCases(NuvFile& File, std::uint32_t Count,
                               std::vector<std::uint8_t>& Bytes) {
    std::vector<NuvCase> Cases;
    for (std::uint32_t First = 0; First < Count; First += ReadBatch) {
        std::uint32_t Records = std::min(ReadBatch, Count - First);
        NuvSeek(File, First + 1);
        NuvReadBytes(File, Bytes.data(), Records);
        for (std::uint32_t I = 0; I < Records; ++I) {
            Cases.push_back(NuvCaseOf(Bytes.data() + std::size_t{I} * NuvRecordSize));
        }
    }
    return Cases;
}

// The pass itself, in one hold of the lock; the cases it set aside in
// SetAside.
MaintenanceCounts Reconciled(const Board& Board, const DoorRules& Rules, MaintenancePass Pass,
                             std::vector<Notice>& SetAside) {
    MaintenanceCounts Counts;
    // The sysop's pass names the records whose counts no voters made: each
    // casts the votes the board's vote screen asks for.
    const int VotesPerVoter = Pass == MaintenancePass::Sysop ? VoteScreenVotesPerVoter(Board) : 1;
    BoardLock Lock(Board);
    if (!NuvFileExists(Board)) {
        NuvCreateWithPlaceholder(Board);
        Counts.Created = true;
        return Counts;
    }
    // The pass holds the files throughout, so the NUV file stays open for
    // the whole of it: the cases are read first, the open applicants are
    // looked up in the host at once (nothing in the pass writes it there), and
    // each record is then reconciled and written back in place. Only its
    // flags can change; its other bytes go back as they stand.
    NuvFile File;
    NuvOpenExisting(Lock, File);
    // An empty file holds no records; the open has refused any shape the
    // door never writes.
    const std::uint32_t Count = NuvRecordCount(File);
    Counts.Examined = Count;
    std::vector<std::uint8_t> Bytes(std::size_t{ReadBatch} * NuvRecordSize);
    std::vector<NuvCase> Applicants = ReadCases(File, Count, Bytes);
    std::vector<std::string> OpenNames;
    for (const NuvCase& Applicant : Applicants) {
        if (!Applicant.Closed) {
            OpenNames.push_back(Applicant.Name);
        }
    }
    HostStandingTable Users;
    if (!OpenNames.empty()) {
        HostReadStandings(Lock, Rules.NewUserLevel, Users, OpenNames);
    }
    // Every record is written back, also when nothing changed. A changed
    // record goes back before the next record's changes are made, with the
    // unchanged ones before it in one write; a stop on the way then loses
    // nothing, as the records not yet written back hold what they held.
    for (std::uint32_t First = 0; First < Count; First += ReadBatch) {
        std::uint32_t Records = std::min(ReadBatch, Count - First);
        NuvSeek(File, First + 1);
        NuvReadBytes(File, Bytes.data(), Records);
        std::uint32_t Written = 0;
        auto WriteBack = [&](std::uint32_t Upto) {
            if (Upto == Written) {
                return;
            }
            NuvSeek(File, First + Written + 1);
            NuvWriteBytes(File, Bytes.data() + std::size_t{Written} * NuvRecordSize,
                          Upto - Written);
            Written = Upto;
        };
        for (std::uint32_t I = 0; I < Records; ++I) {
            NuvCase& Applicant = Applicants[First + I];
            if (!Applicant.Closed) {
                if (Pass == MaintenancePass::Sysop &&
                    !VoteCountsPlausible(Applicant.Votes, Applicant.VotersUsed, VotesPerVoter)) {
                    WriteLog(Lock,
                             Applicant.Name + " holds more votes than voters, left for the sysop");
                    ++Counts.Implausible;
                    SetAside.push_back(
                        NoticeOf(NoticeEvent::SetAside, NoticeBy::Votes,
                                 NuvDecode(Bytes.data() + std::size_t{I} * NuvRecordSize)));
                }
                const NuvCase Was = Applicant;
                Reconcile(Lock, Applicant, HostStandingIn(Users, Applicant.Name));
                CountChanges(Counts, Was, Applicant);
            }
            if (NuvPutCaseFlags(Bytes.data() + std::size_t{I} * NuvRecordSize, Applicant)) {
                WriteBack(I + 1);
            }
        }
        WriteBack(Records);
    }
    NuvClose(File);
    Lock.Commit();
    return Counts;
}

} // namespace

MaintenanceCounts RunMaintenance(const Board& Board, const DoorRules& Rules, MaintenancePass Pass) {
    std::vector<Notice> SetAside;
    const MaintenanceCounts Counts = Reconciled(Board, Rules, Pass, SetAside);
    // Once the lock is let go.
    SendNotices(Board, Rules, SetAside);
    return Counts;
}
