#pragma once
// The board the door works on: its directories as QUORIX.CFG names them and
// the full names of the files in them, each its directory followed directly
// by the file's name. Made once by the entry from the configuration and
// handed to what needs it.
#include <string>

#include "config/config.h"
#include "store/host_setting.h"
#include "store/journal_files.h"

struct Board : BoardDirs {
    // The door's own files in DataDir.
    std::string NuvFile;       // quorix.DAT
    std::string NuvNewFile;    // QUORIX.NEW, a new NUV file before it takes its name
    std::string LogFile;       // QUORIX.LOG
    std::string BlacklistFile; // BLAKLIST.TXT
    std::string InUseFlag;     // INUSE.FLG
    std::string LockFile;      // QUORIX.LCK
    std::string PromptFile;    // nuvstr.ans
    std::string IntroScreen;   // NUVINTRO.ANS
    std::string FinalScreen;   // NUVFINAL.ANS
    // The call's drop file, or the directory holding one, as `--drop` names
    // it in DropDir's place; empty: DropDir (config/drop_file.h).
    std::string DropPath;
    // Which host keeps the board's users, and where (store/host_ops.h: the
    // host names its own files).
    HostSetting Host;
    // The screens in ScreenDir.
    std::string MenuScreen;     // NUVMENU.ANS
    std::string VoteScreen;     // NUVVOTE.ANS
    std::string CheckScreen;    // NUVcheck.ANS
    std::string InfoformScreen; // NUVINFO1.ANS
    std::string AnswerScreen;   // NUVINFO2.ANS, the answer file's template when there is one
    std::string InfoformAnswer; // NUVINFO1.ans, the template when there is none
    std::string RefusalScreen;  // NUVLOGOF.ANS
    // The journal beside the lock file, and the directories it may change.
    JournalPlace Journal;
    // How long a node waits for the lock before it stops.
    int LockWaitMs = 0;
};

// The board in Dirs whose users Host keeps. The journal's directories are
// taken from the root as they are now: the host's among them.
Board BoardOf(const BoardDirs& Dirs, const HostSetting& Host = {});

// A directory from the root, without "." or ".." in it, ending in "/".
std::string BoardDirFromRoot(const std::string& Dir);
