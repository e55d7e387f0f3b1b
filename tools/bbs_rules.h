#pragma once
// The decisions of the test board quorix-bbs as pure functions: which door
// a caller gets, whether his call goes on after it, how his name is typed,
// and the files a node is given.
#include <cstdint>
#include <string>
#include <vector>

// The door mode a caller runs.
enum class BbsDoor { Apply, CallBack, Vote };

// What the board knows of a caller once he has given his name.
struct BbsCaller {
    bool InUserFile = false; // a USERS.DAT record of his that is not deleted
    std::uint8_t Level = 0;  // its security level
    bool OpenCase = false;   // a NUV record of his that is not Closed
};

// An applicant whose case is not closed calls back (/C); a user above the
// new-user level is a member and votes (/V); anyone else - a new user, or
// one who signed up and never applied - fills out the application (/N).
BbsDoor BbsDoorFor(const BbsCaller& Caller, int NewUserLevel);
// "/N", "/C", "/V".
const char* BbsModeOf(BbsDoor Door);
// The board menu's words for the door: "fill out the application", ...
const char* BbsTitleOf(BbsDoor Door);

// After the door: exit code 0 (a completed application, say) and the call
// goes on at the board; any other end hangs up.
enum class BbsAfterDoor { GoesOn, HangUp };
BbsAfterDoor BbsAfterExit(int WaitStatus);

// The caller types his name with the board echoing it. Printable ASCII is
// taken up to NameMax characters, BS and DEL rub out, CR ends the line;
// everything else is ignored.
inline constexpr std::size_t BbsNameMax = 36;
struct BbsLineEditor {
    std::string Text;
};
enum class BbsEdit { Typing, Done };
// Takes one key; Echo receives what goes back to the caller.
BbsEdit BbsEditKey(BbsLineEditor& Editor, std::uint8_t Key, std::string& Echo);
// The typed line without blanks at either end.
std::string BbsTypedName(const BbsLineEditor& Editor);

// CHAIN.TXT for a remote caller on port 1 at 38400 baud: user number,
// name, security level; the sysop (level 255) is marked as such.
std::vector<std::string> BbsChainLines(const std::string& Name, int UserNumber, std::uint8_t Level,
                                       const std::string& BoardDir);

// A node's QUORIX.CFG: the board's five directories from its root (a
// relative one is taken from BoardDir, "\" turned into "/"), the node's own
// directory as DropDir, then the board's lines 7 on as they stand.
std::vector<std::string> BbsNodeConfig(const std::vector<std::string>& BoardDirs,
                                       const std::string& BoardDir, const std::string& NodeDir,
                                       const std::vector<std::string>& BoardSettings);
