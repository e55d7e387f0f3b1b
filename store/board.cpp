#include "store/board.h"

#include "store/node_lock.h"
#include "store/nuv_record.h"

Board BoardOf(const BoardDirs& Dirs) {
    Board B;
    static_cast<BoardDirs&>(B) = Dirs;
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
    B.Journal = JournalPlaceOf(Data, {Data, B.KeepDir, B.HostDataDir});
    B.LockWaitMs = NodeLockWaitMs;
    return B;
}
