#include "nuv/maintenance.h"

#include <array>
#include <cstdint>
#include <string>

#include "config/activity_log.h"
#include "config/config.h"
#include "platform/critical.h"
#include "platform/run_error.h"
#include "store/answer_files.h"
#include "store/blacklist.h"
#include "store/host_users.h"
#include "store/nuv_record.h"

namespace {

// The pass counts records in 16-bit signed numbers.
constexpr std::uint32_t MaintenanceMaxNumber = 32767;

// The sysop deleted the user by hand, or he is gone from USERS.DAT: the
// case is over, the answers are thrown away and the name may not apply
// again.
void CloseDeleted(NuvCase& Applicant) {
    Applicant.Closed = true;
    DisposeInfoFile(Applicant.InfoFileName, InfoFileDisposal::Discard);
    AppendBlacklist(Applicant.Name);
}

// What the sysop changed in the user record of an open applicant.
void Reconcile(NuvCase& Applicant, const HostUserMatch& User) {
    if (!User.Found) {
        // A stale record must not stop every later run of the door.
        WriteLog(Applicant.Name + " not in user file, removing from NUV");
        CloseDeleted(Applicant);
        return;
    }
    if (User.Number > MaintenanceMaxNumber) {
        RunError(DosRangeError, "USERS.DAT record " + std::to_string(User.Number) + " of " +
                                    Applicant.Name + " lies beyond record 32767");
    }
    int Level = User.Record.SecurityLevel;
    int NewUserLevel = DoorConfig.NewUserLevel;
    if (!Applicant.Validated && Level > NewUserLevel) {
        WriteLog(Applicant.Name + " VALIDATED by Sysop, removing from NUV");
        Applicant.Validated = true;
    }
    if (!Applicant.Nuked && Level < NewUserLevel) {
        WriteLog(Applicant.Name + " CHANGED by Sysop, removing from NUV");
        Applicant.Nuked = true;
    }
    if ((User.Record.StatusSet & HostStatusDeleted) != 0) {
        CloseDeleted(Applicant);
    }
}

} // namespace

void RunMaintenance() {
    CriticalSection Section;
    if (!NuvFileExists()) {
        NuvFile File;
        NuvCreate(File);
        NuvRecord Placeholder = NuvPlaceholder();
        NuvWrite(File, Placeholder);
        NuvClose(File);
    } else {
        // The pass holds the files throughout, so the NUV file stays open
        // for the whole of it and each record is read and written in place.
        // Only the flags of a record can change; its other bytes are written
        // back as they were read.
        NuvFile File;
        NuvOpenExisting(File);
        // An empty file holds no records; the open has refused any shape
        // the door never writes.
        std::uint32_t Count = NuvRecordCount(File);
        // Nothing in the pass writes USERS.DAT, so its names are read once,
        // when the first open applicant needs them, and looked up in memory.
        HostUserTable Users;
        bool UsersRead = false;
        std::array<std::uint8_t, NuvRecordSize> Record;
        for (std::uint32_t Number = 1; Number <= Count; ++Number) {
            NuvSeek(File, Number);
            NuvReadBytes(File, Record.data());
            NuvCase Applicant = NuvCaseOf(Record.data());
            if (!Applicant.Closed) {
                if (!UsersRead) {
                    HostOpenUserTable(Users);
                    UsersRead = true;
                }
                Reconcile(Applicant, HostFindUserIn(Users, Applicant.Name));
                NuvPutCaseFlags(Record.data(), Applicant);
            }
            // Written back also when nothing changed.
            NuvSeek(File, Number);
            NuvWriteBytes(File, Record.data());
        }
        if (UsersRead) {
            HostCloseUserTable(Users);
        }
        NuvClose(File);
    }
}
