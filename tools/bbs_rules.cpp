/*
 * Turns what the board knows into decisions and file contents, with no socket, file or process
 * touched here. The node code picks a door with these functions, takes its mode switch and menu
 * words from them, and hands the door's wait status back to learn whether the call goes on. Name
 * typing keeps its state in the editor passed in, one key per call, and the text is trimmed once
 * CR has come.
 */
#include "tools/bbs_rules.h"

#include <sys/wait.h>

BbsDoor BbsDoorFor(const BbsCaller& Caller, int NewUserLevel) {
    // Tested before the level: a caller at level 20 with an open case must still get /C, not /V.
    if (Caller.OpenCase) {
        return BbsDoor::CallBack;
    }
    // Strictly above: with NewUserLevel 10, level 10 applies and level 11 votes.
    if (Caller.InUserFile && Caller.Level > NewUserLevel) {
        return BbsDoor::Vote;
    }
    return BbsDoor::Apply;
}

const char* BbsModeOf(BbsDoor Door) {
    switch (Door) {
    case BbsDoor::Apply:
        return "/N";
    case BbsDoor::CallBack:
        return "/C";
    case BbsDoor::Vote:
        break;
    }
    return "/V";
}

const char* BbsTitleOf(BbsDoor Door) {
    switch (Door) {
    case BbsDoor::Apply:
        return "fill out the application";
    case BbsDoor::CallBack:
        return "see how the vote on you stands";
    case BbsDoor::Vote:
        break;
    }
    return "vote on the new callers";
}

BbsAfterDoor BbsAfterExit(int WaitStatus) {
    // WEXITSTATUS has a meaning only after a normal exit, so WIFEXITED comes first. Death by a
    // signal and WaitDoor's -1 both fail it and hang up.
    return WIFEXITED(WaitStatus) && WEXITSTATUS(WaitStatus) == 0 ? BbsAfterDoor::GoesOn
                                                                 : BbsAfterDoor::HangUp;
}

BbsEdit BbsEditKey(BbsLineEditor& Editor, std::uint8_t Key, std::string& Echo) {
    if (Key == '\r') {
        Echo += "\r\n";
        return BbsEdit::Done;
    }
    if (Key == 8 || Key == 127) {
        // On an empty line nothing is echoed, or the cursor would back over the prompt.
        if (!Editor.Text.empty()) {
            Editor.Text.pop_back();
            Echo += "\b \b";
        }
    } else if (Key >= 32 && Key < 127 && Editor.Text.size() < BbsNameMax) {
        // Stored and echoed together, so the screen shows just what is kept.
        Editor.Text += static_cast<char>(Key);
        Echo += static_cast<char>(Key);
    }
    return BbsEdit::Typing;
}

std::string BbsTypedName(const BbsLineEditor& Editor) {
    std::size_t First = Editor.Text.find_first_not_of(' ');
    // Nothing but blanks counts as no name, and AskName then prompts again.
    if (First == std::string::npos) {
        return "";
    }
    return Editor.Text.substr(First, Editor.Text.find_last_not_of(' ') - First + 1);
}

std::vector<std::string> BbsChainLines(const std::string& Name, int UserNumber, std::uint8_t Level,
                                       const std::string& BoardDir) {
    // Lines are known by their position, so one added or dropped shifts the meaning of those after
    // it.
    return {
        std::to_string(UserNumber), // user number
        Name,                       // alias
        Name,                       // real name
        "",                         // call sign
        "0",                        // age
        "M",                        // sex
        "0",                        // gold
        "01/01/00",                 // last call date
        "80",                       // screen width
        "25",                       // screen height
        std::to_string(Level),      // security level
        "0",                        // co-sysop
        Level == 255 ? "1" : "0",   // sysop
        "1",                        // ANSI
        "1",                        // remote
        "3600",                     // seconds left
        BoardDir,                   // text files directory
        BoardDir,                   // data directory
        "QUORIX-BBS.LOG",           // log file
        "38400",                    // baud
        "1",                        // COM port: QUORIX_COM1 is the caller's socket
    };
}

std::vector<std::string> BbsNodeConfig(const std::vector<std::string>& BoardDirs,
                                       const std::string& BoardDir, const std::string& NodeDir,
                                       const std::vector<std::string>& BoardSettings) {
    std::vector<std::string> Lines;
    for (std::string Dir : BoardDirs) {
        for (char& Ch : Dir) {
            if (Ch == '\\') {
                Ch = '/';
            }
        }
        // No slash is put in between, so BoardDir has to end in one. An empty entry becomes
        // BoardDir itself.
        Lines.push_back(!Dir.empty() && Dir[0] == '/' ? Dir : BoardDir + Dir);
    }
    Lines.push_back(NodeDir);
    Lines.insert(Lines.end(), BoardSettings.begin(), BoardSettings.end());
    return Lines;
}
