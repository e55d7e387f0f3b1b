#pragma once
// What `quorix --check` finds, in the terms a host's own items share with
// the check's (shell/board_check.h): a finding and its verdict, a door's stop
// met while reading, the paths as the sysop finds them on disk, and what
// the check hands a host for its items.
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "config/config.h"

// OK: as the door needs it. WARN: works, but looks wrong. FAIL: the door
// stops at it, or does not do what the board expects.
enum class CheckVerdict { Ok, Warn, Fail };

struct CheckFinding {
    CheckVerdict Verdict = CheckVerdict::Ok;
    std::string Item; // what was checked: "QUORIX.CFG line 7", "USERS.DAT"
    std::string Text; // what was found, and for WARN and FAIL what to do
    bool operator==(const CheckFinding&) const = default;
};

// A finding of each verdict, as the checks write them.
inline CheckFinding CheckOk(std::string Item, std::string Text) {
    return {CheckVerdict::Ok, std::move(Item), std::move(Text)};
}
inline CheckFinding CheckWarn(std::string Item, std::string Text) {
    return {CheckVerdict::Warn, std::move(Item), std::move(Text)};
}
inline CheckFinding CheckFail(std::string Item, std::string Text) {
    return {CheckVerdict::Fail, std::move(Item), std::move(Text)};
}

// A door's stop met while reading: what its report says failed, and its
// error number.
struct CheckStop {
    int Code = 0;
    std::string What;
};

// "N one" or "N many".
std::string CheckCounted(std::uint64_t Count, std::string_view One, std::string_view Many);

enum class PathKind { Missing, File, Directory, Other };
// What is at Path, found as the door finds files (letter case aside). A
// disk that cannot say stops as the door's own examination does.
PathKind CheckPathKind(const std::string& Path);
// Whether this user may write the file, or make and rename files in the
// directory.
bool CheckWritable(const std::string& Path, PathKind Kind);
// A path as the sysop finds it on disk, from the root.
std::string CheckWhere(const std::string& Path);

// What the check hands a host for its own items, and what the host hands
// back.
struct HostCheck {
    // Runs an item's reading; a stop the item did not expect is its FAIL.
    std::function<void(std::string_view Item, const std::function<void()>& Body)> Item;
    std::function<void(CheckFinding)> Add;
    // QUORIX.CFG as the check read it: its rules, whether line 10 names a
    // profile, and whether HostSystemDir and HostDataDir are directories.
    DoorRules Rules{};
    bool ProfileLetterGood = false;
    bool SystemDirUsable = false;
    bool HostDataDirUsable = false;
    // Set by the host's users item when it read them whole: whether an
    // applicant's name is one of the host's users, as the door looks him up.
    std::optional<std::function<bool(std::string_view Name)>> HasUser{};

    void Found(CheckVerdict Verdict, std::string ItemName, std::string Text) const {
        Add({Verdict, std::move(ItemName), std::move(Text)});
    }
};

// A file every mode reads at start-up: true when it is there, a FAIL
// naming Dir, where it belongs, when not.
bool CheckStartUpFileThere(const HostCheck& C, const std::string& Name, const std::string& Path,
                           std::string_view Dir);
