#include "tools/bbs_users.h"

#include "config/config.h"
#include "nuv/vote_rules.h"
#include "platform/ascii_case.h"
#include "platform/critical.h"
#include "platform/files.h"
#include "store/host_records.h"
#include "store/host_users.h"
#include "store/nuv_record.h"

namespace {

void FindIn(const PlatformFile& Users, const std::string& Typed, BbsUser& User) {
    const std::uint64_t Count = FileSize(Users) / HostUserSize;
    for (std::uint64_t Number = 0; Number < Count; ++Number) {
        HostUserRecord Record = HostReadUser(Users, static_cast<std::uint32_t>(Number));
        if (!AsciiSameIgnoringCase(Record.Name, Typed)) {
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

// The applicant's own record as the door's callback finds it.
bool HasOpenCase(const std::string& Name) {
    NuvFile File;
    if (!NuvOpenForReading(File)) {
        return false;
    }
    for (const NuvRecord& Record : NuvReadRest(File)) {
        if (VoteIsOwnRecord(Record, Name) && !Record.Closed) {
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
