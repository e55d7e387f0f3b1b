/*
 * Derives the full paths of a board's files from its configured directories. Names are joined on
 * without a separator, so those directories must already end in one; only the Enigma directory is
 * put into that form here. That has to happen first, because both the database path and the
 * journal's list of directories are built from it.
 */
#include "store/board.h"

#include <filesystem>

#include "store/node_lock.h"
#include "store/nuv_record.h"

namespace {

// A directory from the root, without "." or ".." in it, ending in "/".
std::string FromRoot(const std::string& Dir) {
    // The path is normalized as text alone, without looking at the disk: "/bbs/./old/../db"
    // becomes "/bbs/db", and the slash is added below.
    std::string Path = std::filesystem::path(JournalAbsolute(Dir)).lexically_normal().string();
    // The test for an empty path comes first because back() may not be called on an empty string.
    if (Path.empty() || Path.back() != '/') {
        Path += '/';
    }
    return Path;
}

} // namespace

Board BoardOf(const BoardDirs& Dirs, const HostSetting& Host) {
    Board B;
    // Assigning through the base copies the directories alone and leaves the members that Board
    // adds to be filled in below.
    static_cast<BoardDirs&>(B) = Dirs;
    B.Host = Host;
    if (B.Host.Kind == HostKind::Enigma) {
        B.Host.Directory = FromRoot(B.Host.Directory);
        B.Host.Database = B.Host.Directory + std::string(EnigmaDatabaseName);
    }
    const std::string& Data = B.DataDir;
    B.NuvFile = Data + NuvFileName;
    B.NuvNewFile = Data + NuvNewFileName;
    B.LogFile = Data + "QUORIX.LOG";
    B.BlacklistFile = Data + "BLAKLIST.TXT";
    B.InUseFlag = Data + "INUSE.FLG";
    B.LockFile = Data + std::string(NodeLockFileName);
    B.PromptFile = Data + "nuvstr.ans";
    B.IntroScreen = Data + "NUVINTRO.ANS";
    B.FinalScreen = Data + "NUVFINAL.ANS";
    B.UsersFile = B.HostDataDir + "USERS.DAT";
    B.IndexFile = B.HostDataDir + "USERS.IDX";
    B.StringFile = B.HostDataDir + "STRING.DAT";
    B.SystemFile = B.HostSystemDir + "RENEGADE.DAT";
    B.MenuScreen = B.ScreenDir + "NUVMENU.ANS";
    B.VoteScreen = B.ScreenDir + "NUVVOTE.ANS";
    B.CheckScreen = B.ScreenDir + "NUVcheck.ANS";
    B.InfoformScreen = B.ScreenDir + "NUVINFO1.ANS";
    B.AnswerScreen = B.ScreenDir + "NUVINFO2.ANS";
    B.InfoformAnswer = B.ScreenDir + "NUVINFO1.ans";
    B.RefusalScreen = B.ScreenDir + "NUVLOGOF.ANS";
    // A journal changes only the files of this board.
    std::vector<std::string> Changed = {Data, B.KeepDir, B.HostDataDir};
    // The Enigma directory may be changed by the journal only when that host keeps the users; for
    // another kind of host it stays off the list.
    if (B.Host.Kind == HostKind::Enigma) {
        Changed.push_back(B.Host.Directory);
    }
    B.Journal = JournalPlaceOf(Data, Changed);
    B.LockWaitMs = NodeLockWaitMs;
    return B;
}
