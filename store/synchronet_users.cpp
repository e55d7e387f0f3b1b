/*
 * Finds, checks and reads the user files of a Synchronet board. The paths come from the host
 * setting, and name.dat (whole) and user.tab (by record) are read only after the file's size has
 * passed a layout check. Decoding a record is a separate step on the bytes handed back. A file or
 * record of the wrong shape ends in Refuse, which does not return.
 */
#include "store/synchronet_users.h"

#include "platform/os/run_error.h"
#include "store/synchronet_locks.h"

namespace {

[[noreturn]] void Refuse(const PlatformFile& File, const std::string& Why) {
    RunError(DosReadFault,
             File.Path + " " + Why + " (not as Synchronet writes it); nothing was written");
}

} // namespace

SbbsFiles SbbsFilesOf(const HostSetting& Host) {
    return {Host.UserDir + "user.tab", Host.UserDir + "name.dat", Host.Directory + "node.dab",
            Host.Directory + std::string(SbbsMainIniName)};
}

SbbsMainIni SbbsReadMainIniOf(const HostSetting& Host) {
    const std::string Path = SbbsFilesOf(Host).MainIni;
    if (!FileIsRegular(Path)) {
        RunError(DosFileNotFound, "open " + FileReportPath(FileDiskPath(Path)) +
                                      ", Synchronet's main.ini in the ctrl directory " +
                                      std::string(HostSettingVariable) + " names");
    }
    return SbbsReadMainIni(FileReadAll(Path));
}

void SbbsCheckUsersLayout(const PlatformFile& Users) {
    if (std::string Why = SbbsUserFileFault(FileSize(Users)); !Why.empty()) {
        Refuse(Users, Why);
    }
}

void SbbsCheckNamesLayout(const PlatformFile& Names) {
    if (std::string Why = SbbsNameFileFault(FileSize(Names)); !Why.empty()) {
        Refuse(Names, Why);
    }
}

void SbbsCheckNodesLayout(const PlatformFile& Nodes) {
    if (std::string Why = SbbsNodeFileFault(FileSize(Nodes)); !Why.empty()) {
        Refuse(Nodes, Why);
    }
}

std::string SbbsReadNames(const std::string& Path, int WaitMs) {
    PlatformFile Names = FileOpen(Path, FileMode::ReadOnly);
    // Offset 0 with length 0 asks for the whole file. The lock comes before the size is taken, so
    // the check, the buffer and the read see one state of the file as long as writers honour the
    // lock.
    const SbbsLock Shared = SbbsLock::Take(Names, SbbsLockKind::Read, 0, 0, WaitMs, Names.Path);
    SbbsCheckNamesLayout(Names);
    std::string Bytes(FileSize(Names), '\0');
    if (!Bytes.empty()) {
        FileReadAt(Names, 0, reinterpret_cast<std::uint8_t*>(Bytes.data()), Bytes.size());
    }
    return Bytes;
}

bool SbbsReadRecordBytes(const PlatformFile& Users, std::uint32_t Number, std::string& Bytes) {
    SbbsCheckUsersLayout(Users);
    // Record 3 starts at byte 2000 and needs a file of at least 3000. For Number 0 the subtraction
    // wraps, so the next test turns 0 down before At is used for a read.
    const std::uint64_t At = std::uint64_t{Number - 1} * SbbsRecordSize;
    if (Number == 0 || At + SbbsRecordSize > FileSize(Users)) {
        return false;
    }
    Bytes.assign(SbbsRecordSize, '\0');
    FileReadAt(Users, At, reinterpret_cast<std::uint8_t*>(Bytes.data()), SbbsRecordSize);
    return true;
}

bool SbbsReadRecordLocked(const PlatformFile& Users, std::uint32_t Number, int WaitMs,
                          std::string& Bytes) {
    // Turned down before the lock, since Number - 1 would wrap and ask for a range far beyond the
    // first records.
    if (Number == 0) {
        return false;
    }
    const SbbsLock Read =
        SbbsLock::Take(Users, SbbsLockKind::Read, std::uint64_t{Number - 1} * SbbsRecordSize,
                       SbbsRecordSize, WaitMs, Users.Path + " record " + std::to_string(Number));
    return SbbsReadRecordBytes(Users, Number, Bytes);
}

SbbsRecord SbbsDecodeOrStop(const PlatformFile& Users, std::uint32_t Number,
                            std::string_view Bytes) {
    SbbsRecord Record;
    if (!SbbsDecode(Bytes, Record)) {
        Refuse(Users, "record " + std::to_string(Number) + " " + SbbsRecordFault(Bytes));
    }
    return Record;
}
