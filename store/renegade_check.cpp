/*
 * Turns the state of a board's Renegade files into findings for the configuration check. The two
 * functions that take a HostCheck look at the disk inside C.Item callbacks and pass bytes,
 * writability or a profile to the three Finding functions, which judge by their arguments alone.
 * Flags in HostCheck say which directories can be used, so they must be settled before these
 * calls. The users pass also leaves C.HasUser behind, a lookup by name over the records it read.
 */
#include "store/renegade_check.h"

#include <memory>
#include <set>
#include <string>

#include "platform/os/files.h"
#include "store/host_users.h"
#include "store/record_bytes.h"

namespace {} // namespace

CheckFinding ProfileFinding(char Letter, const ValidationProfile& Profile,
                            std::int16_t NewUserLevel) {
    const std::string Which = std::string("profile ") + Letter + " gives security level " +
                              std::to_string(Profile.NewLevel);
    // Equal is too low as well: with a new-user level of 10, a profile that gives 10 warns and one
    // that gives 11 passes.
    if (Profile.NewLevel <= NewUserLevel) {
        return CheckWarn(
            "RENEGADE.DAT",
            Which + ", not above the new-user level " + std::to_string(NewUserLevel) +
                ": a validated applicant stays at the level of those in limbo; set the "
                "profile in the host, or QUORIX.CFG line 10 to another");
    }
    return CheckOk("RENEGADE.DAT", Which);
}

CheckFinding UsersFileFinding(std::string_view Bytes, bool Writable) {
    const std::uint64_t Size = Bytes.size();
    const std::string Fault =
        HostUsersFault(reinterpret_cast<const std::uint8_t*>(Bytes.data()), Bytes.size());
    // The layout is judged first, since the counts further down divide by the record size and mean
    // nothing for a file of another shape. Only the first trouble found is reported: layout, then
    // write permission, then the number of users.
    if (!Fault.empty()) {
        return CheckFail("USERS.DAT", CheckCounted(Size, "byte", "bytes") + ", " + Fault +
                                          " (a file of another host version?): the door "
                                          "stops with error 100 before it reads or writes a user");
    }
    const std::uint64_t Users = Size / HostUserSize;
    if (!Writable) {
        return CheckFail("USERS.DAT",
                         CheckCounted(Users, "user", "users") +
                             ", not writable by this user: validating or deleting an "
                             "applicant stops with error 5; let the BBS's user write it");
    }
    // The maintenance pass counts users in 16 bits.
    if (Users > 32768) {
        // Counted from 0, 32768 records end at number 32767 and still pass; 32769 is the first
        // count that warns.
        return CheckWarn("USERS.DAT",
                         CheckCounted(Users, "user", "users") +
                             ": an applicant beyond record 32767 stops the maintenance "
                             "pass with error 201");
    }
    // A remainder that HostUsersFault lets through is no fault. Three whole records and 10 bytes
    // more are reported as 3 users and 10 bytes of one being written.
    const std::uint64_t Tail = Size % HostUserSize;
    return CheckOk("USERS.DAT", CheckCounted(Users, "user", "users") + " of " +
                                    std::to_string(HostUserSize) + " bytes" +
                                    (Tail != 0 ? " and " + CheckCounted(Tail, "byte", "bytes") +
                                                     " of one the host is writing now"
                                               : "") +
                                    ", writable");
}

CheckFinding IndexFileFinding(std::string_view Bytes, bool Writable) {
    const std::string Fault =
        HostIndexFault(reinterpret_cast<const std::uint8_t*>(Bytes.data()), Bytes.size());
    // The same order as for USERS.DAT: a wrong layout outranks a missing write permission, and the
    // entry count is made only once the layout holds.
    if (!Fault.empty()) {
        return CheckFail("USERS.IDX",
                         Fault + " (a file of another host version?): a voted-out "
                                 "applicant's deletion stops with error 100 before anything "
                                 "is written");
    }
    const std::string Entries = CheckCounted(Bytes.size() / HostIndexSize, "entry", "entries");
    if (!Writable) {
        return CheckFail("USERS.IDX",
                         Entries + ", not writable by this user: a voted-out applicant's "
                                   "deletion stops with error 5; let the BBS's user write it");
    }
    return CheckOk("USERS.IDX",
                   Entries + " of " + std::to_string(HostIndexSize) + " bytes, writable");
}

void RenegadeCheckStartUp(HostCheck& C, const Board& B) {
    // The callbacks capture Files by reference, so C.Item has to run them before this function
    // returns.
    const RenegadeFiles Files = RenegadeFilesOf(B);
    if (C.HostDataDirUsable) {
        C.Item("STRING.DAT", [&] {
            // The helper is given C and the item name to report a missing file itself, so the
            // callback just ends here.
            if (!CheckStartUpFileThere(C, "STRING.DAT", Files.Strings, "HostDataDir")) {
                return;
            }
            (void)HostReadStringFile(Files.Strings);
            // Reached only when the read has returned. Its texts are dropped, as reading the file
            // is the check.
            C.Found(CheckVerdict::Ok, "STRING.DAT",
                    "the pause prompt and the yes/no question, from " + CheckWhere(Files.Strings));
        });
    }
    if (C.SystemDirUsable) {
        C.Item("RENEGADE.DAT", [&] {
            // Anything that is not a plain file, a directory of that name included, counts as
            // missing.
            if (CheckPathKind(Files.System) != PathKind::File) {
                C.Found(CheckVerdict::Fail, "RENEGADE.DAT",
                        CheckWhere(Files.System) +
                            " is not there: validating an applicant stops with error 2; put the "
                            "host's RENEGADE.DAT in HostSystemDir, QUORIX.CFG line 4");
                return;
            }
            const HostSystemRecord System = HostReadSystemFile(Files.System);
            if (!C.ProfileLetterGood) {
                C.Found(CheckVerdict::Ok, "RENEGADE.DAT",
                        "read; no profile checked, as QUORIX.CFG line 10 names none");
                return;
            }
            C.Add(ProfileFinding(C.Rules.ProfileLetter,
                                 HostProfileOf(System, C.Rules.ProfileLetter),
                                 C.Rules.NewUserLevel));
        });
    }
}

void RenegadeCheckUsers(HostCheck& C, const Board& B) {
    if (!C.HostDataDirUsable) {
        return;
    }
    const RenegadeFiles Files = RenegadeFilesOf(B);
    C.Item("USERS.DAT", [&] {
        const PathKind Kind = CheckPathKind(Files.Users);
        if (Kind != PathKind::File) {
            C.Found(CheckVerdict::Fail, "USERS.DAT",
                    CheckWhere(Files.Users) +
                        " is not there: a pass over an open applicant stops with error 2; put the "
                        "host's USERS.DAT in HostDataDir, QUORIX.CFG line 5");
            return;
        }
        // One read serves both the judgement and the names, so the two speak of the same state of
        // a file the host may be changing.
        const std::string Bytes = FileReadAll(Files.Users);
        CheckFinding F = UsersFileFinding(Bytes, CheckWritable(Files.Users, Kind));
        // The whole records, as the door reads them: part of one after them
        // is a record the host is writing now.
        if (HostUsersFault(reinterpret_cast<const std::uint8_t*>(Bytes.data()), Bytes.size())
                .empty()) {
            // Shared because C.HasUser outlives this callback, and copies of the function then use
            // one set. std::less<> lets it be searched by string_view without making a string for
            // each question.
            auto Names = std::make_shared<std::set<std::string, std::less<>>>();
            // Rounds down to whole records: three records and 10 bytes give three times
            // HostUserSize, so the loop never reads into the unfinished one.
            const std::size_t Whole = Bytes.size() / HostUserSize * HostUserSize;
            for (std::size_t At = 0; At < Whole; At += HostUserSize) {
                // The name is the record's first field. A length byte above HostNameMax is cut to
                // it, so a damaged record cannot bring in bytes of the fields behind.
                Names->insert(RecordGetString(
                    reinterpret_cast<const std::uint8_t*>(Bytes.data() + At), HostNameMax));
            }
            C.HasUser = [Names](std::string_view Name) { return Names->count(Name) != 0; };
        }
        // Added whatever the verdict. When the layout is at fault, C.HasUser is left as it was,
        // since names cut at wrong offsets would mislead its callers.
        C.Add(std::move(F));
    });
    C.Item("USERS.IDX", [&] {
        const PathKind Kind = CheckPathKind(Files.Index);
        if (Kind != PathKind::File) {
            C.Found(CheckVerdict::Fail, "USERS.IDX",
                    CheckWhere(Files.Index) +
                        " is not there: a voted-out applicant's deletion stops with error 2; put "
                        "the host's USERS.IDX in HostDataDir, QUORIX.CFG line 5");
            return;
        }
        C.Add(IndexFileFinding(FileReadAll(Files.Index), CheckWritable(Files.Index, Kind)));
    });
}
