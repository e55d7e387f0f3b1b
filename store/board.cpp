/*
 * Turns the configured directories and the chosen host into one Board: full file names plus the
 * journal's place. BoardOf lets the host settle its own paths, joins each fixed name to its
 * directory, and last tells the journal which directories it may change.
 */
#include "store/board.h"

#include "platform/os/files.h"
#include "store/host_ops.h"
#include "store/node_lock.h"
#include "store/nuv_record.h"

// "/bbs/x/../data" comes back as "/bbs/data/"; a path already ending in "/" gets no second one.
std::string BoardDirFromRoot(const std::string& Dir) {
    std::string Path = PathLexicallyNormal(JournalAbsolute(Dir));
    if (Path.empty() || Path.back() != '/') {
        Path += '/';
    }
    return Path;
}

Board BoardOf(const BoardDirs& Dirs, const HostSetting& Host) {
    Board B;
    static_cast<BoardDirs&>(B) = Dirs;
    B.Host = Host;
    std::vector<std::string> HostDirs;
    // Runs before the journal's list is built, because it fills HostDirs and may rewrite the paths
    // in B.Host.
    HostOf(B.Host.Kind).Settle(Dirs, B.Host, HostDirs);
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
    B.MenuScreen = B.ScreenDir + "NUVMENU.ANS";
    B.VoteScreen = B.ScreenDir + "NUVVOTE.ANS";
    B.CheckScreen = B.ScreenDir + "NUVcheck.ANS";
    B.InfoformScreen = B.ScreenDir + "NUVINFO1.ANS";
    B.AnswerScreen = B.ScreenDir + "NUVINFO2.ANS";
    B.InfoformAnswer = B.ScreenDir + "NUVINFO1.ans";
    B.RefusalScreen = B.ScreenDir + "NUVLOGOF.ANS";
    // A journal changes only the files of this board.
    std::vector<std::string> Changed = {Data, B.KeepDir};
    Changed.insert(Changed.end(), HostDirs.begin(), HostDirs.end());
    B.Journal = JournalPlaceOf(Data, Changed);
    // Must follow the assignment of B.Journal, which replaces the whole place.
    B.Journal.HostLockWaitMs = B.Host.LockWaitMs;
    B.LockWaitMs = NodeLockWaitMs;
    return B;
}
