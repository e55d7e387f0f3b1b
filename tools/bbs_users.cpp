#include "tools/bbs_users.h"

#include "config/config.h"
#include "platform/critical.h"
#include "platform/files.h"
#include "store/host_records.h"
#include "store/host_users.h"
#include "store/nuv_record.h"

namespace {

char Upper(char Ch) {
    return (Ch >= 'a' && Ch <= 'z') ? static_cast<char>(Ch - 32) : Ch;
}

bool SameIgnoringCase(const std::string& A, const std::string& B) {
    if (A.size() != B.size()) {
        return false;
    }
    for (std::size_t I = 0; I < A.size(); ++I) {
        if (Upper(A[I]) != Upper(B[I])) {
            return false;
        }
    }
    return true;
}

void FindIn(const PlatformFile& Users, const std::string& Typed, BbsUser& User) {
    const std::uint64_t Count = FileSize(Users) / HostUserSize;
    for (std::uint64_t Number = 0; Number < Count; ++Number) {
        HostUserRecord Record = HostReadUser(Users, static_cast<std::uint32_t>(Number));
        if (!SameIgnoringCase(Record.Name, Typed)) {
            continue;
        }
        if ((Record.StatusSet & HostStatusDeleted) != 0) {
            User.State = BbsUserFile::Deleted;
            continue;
        }
        User.State = BbsUserFile::Present;
        User.Number = static_cast<std::uint32_t>(Number);
        User.Name = Record.Name;
        User.Caller.InUserFile = true;
        User.Caller.Level = Record.SecurityLevel;
        return;
    }
}

void SignUp(const std::string& Name, BbsUser& User) {
    PlatformFile Users = HostOpenUsers(FileMode::ReadWrite);
    PlatformFile Index = HostOpenIndex(FileMode::ReadWrite);
    HostUserRecord Record = HostUserNew();
    Record.Name = Name;
    Record.SecurityLevel = static_cast<std::uint8_t>(DoorConfig.NewUserLevel);
    Record.SecondLevel = Record.SecurityLevel;
    const auto Number = static_cast<std::uint32_t>(FileSize(Users) / HostUserSize);
    HostWriteUser(Users, Number, Record);
    HostIndexRecord Entry = HostIndexNew();
    Entry.Name = Name;
    HostWriteIndex(Index, static_cast<std::uint32_t>(FileSize(Index) / HostIndexSize), Entry);
    User.State = BbsUserFile::Present;
    User.Number = Number;
    User.Name = Name;
    User.Caller.InUserFile = true;
    User.Caller.Level = Record.SecurityLevel;
    User.SignedUp = true;
}

bool HasOpenCase(const std::string& Name) {
    const std::string Path = NuvFilePath();
    if (!FileIsRegular(Path)) {
        return false;
    }
    NuvFile File;
    File.File = FileOpen(Path, FileMode::ReadOnly);
    const std::uint32_t Count = NuvRecordCount(File);
    // The door knows an applicant by the first 36 characters of his name.
    const std::string Applicant = Name.substr(0, NuvNameMax);
    for (std::uint32_t Number = 1; Number <= Count; ++Number) {
        NuvRecord Record = NuvReadNext(File);
        if (Record.Name == Applicant && !Record.Closed) {
            return true;
        }
    }
    return false;
}

} // namespace

BbsUser BbsLookUp(const std::string& Typed, BbsSignUp Mode) {
    CriticalSection Section;
    BbsUser User;
    {
        PlatformFile Users = HostOpenUsers(FileMode::ReadOnly);
        FindIn(Users, Typed, User);
    }
    if (User.State == BbsUserFile::Absent && Mode == BbsSignUp::Yes) {
        SignUp(Typed, User);
    }
    if (User.State == BbsUserFile::Present) {
        User.Caller.OpenCase = HasOpenCase(User.Name);
    }
    return User;
}
