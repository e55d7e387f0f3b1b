#include "nuv/screens.h"

#include <algorithm>
#include <string>

#include "call/call_input.h"
#include "nuv/vote_comments.h"
#include "nuv/vote_rules.h"
#include "platform/os/files.h"
#include "store/answer_files.h"
#include "term/door_output.h"
#include "term/input.h"

namespace {

TemplateRecord ScreenRecordOf(const NuvRecord& R) {
    TemplateRecord T;
    T.Name = R.Name;
    T.AppliedTime = R.AppliedTime;
    T.AppliedDate = R.AppliedDate;
    T.YesVotes = R.YesVotes;
    T.NoVotes = R.NoVotes;
    T.AbstainVotes = R.AbstainVotes;
    T.Comments = R.Comments;
    return T;
}

// A file read in blocks of at most 1024 bytes, from the first to the one
// that reaches the end; an empty file is one empty block.
struct BlockReader {
    PlatformFile File;
    std::uint64_t Size = 0;
    std::uint64_t Offset = 0;
    bool Started = false;
};

BlockReader BlocksOpen(const std::string& Path) {
    BlockReader R;
    R.File = FileOpen(Path, FileMode::ReadOnly);
    R.Size = FileSize(R.File);
    return R;
}

// The next block, or false when the whole file has been read.
bool BlocksNext(BlockReader& R, std::string& Block) {
    if (R.Started && R.Offset >= R.Size) {
        return false;
    }
    R.Started = true;
    std::size_t N =
        static_cast<std::size_t>(std::min<std::uint64_t>(TemplateBlockSize, R.Size - R.Offset));
    Block.resize(N);
    FileReadAt(R.File, R.Offset, reinterpret_cast<std::uint8_t*>(Block.data()), N);
    R.Offset += N;
    return true;
}

// Feeds the screen file at Path to the engine and meets its needs from the
// caller and the local screen until the showing is over.
CallStep RunTemplate(const Call& Call, TemplateScan& Scan, const std::string& Path) {
    BlockReader Reader = BlocksOpen(Path);
    std::string Block;
    TemplateBegin(Scan);
    // What the screen drew since its last line end: a timer's line at a key
    // draws it again below, so the key lands beside its question.
    std::string Row;
    for (;;) {
        TemplateNeed Need = TemplateNext(Scan);
        DoorWrite(Call.Line, Scan.Out);
        Row += Scan.Out;
        if (const std::size_t End = Row.rfind('\n'); End != std::string::npos) {
            Row.erase(0, End + 1);
        }
        Scan.Out.clear();
        switch (Need) {
        case TemplateNeed::Cursor:
            SetCursorShape('C', Scan.Shape);
            break;
        case TemplateNeed::Key: {
            std::uint8_t Key = 0;
            if (CallStep Ended = CallGetKey(Call, Key, Row)) {
                return Ended;
            }
            TemplateKey(Scan, Key);
            break;
        }
        case TemplateNeed::Comment: {
            std::string Text;
            if (CallStep Ended = EnterComment(Call, Text)) {
                return Ended;
            }
            Row.clear();
            TemplateComment(Scan, Text);
            break;
        }
        case TemplateNeed::Block:
            if (BlocksNext(Reader, Block)) {
                TemplateFeed(Scan, Block);
            } else {
                FileClose(Reader.File);
                TemplateEnd(Scan);
            }
            break;
        case TemplateNeed::Done:
            return std::nullopt;
        }
    }
}

} // namespace

CallStep ShowMenuScreen(const Board& Board, const Call& Call, int Position) {
    TemplateScan Scan;
    Scan.Kind = TemplateKind::Menu;
    Scan.Position = Position;
    for (const VoteQueueEntry& Entry : Call.VoteQueue) {
        Scan.Queue.push_back(Entry.Name);
    }
    Scan.ContinuePrompt = Call.Prompts.Continue;
    if (CallStep Ended = RunTemplate(Call, Scan, Board.MenuScreen)) {
        return Ended;
    }
    if (Scan.Answer == 'N') {
        return CallEnding::Finish;
    }
    return std::nullopt;
}

CallStep ShowVoteScreen(const Board& Board, Call& Call, const NuvRecord& Record,
                        TemplateCast& Cast) {
    TemplateScan Scan;
    Scan.Kind = TemplateKind::Vote;
    Scan.Record = ScreenRecordOf(Record);
    Scan.Voter = Call.Name;
    Scan.VoteLetter = Call.VoteLetter;
    if (CallStep Ended = RunTemplate(Call, Scan, Board.VoteScreen)) {
        return Ended;
    }
    Call.VoteLetter = Scan.VoteLetter;
    Cast = Scan.Cast;
    return std::nullopt;
}

int VoteScreenVotesPerVoter(const Board& Board) {
    if (!FileIsRegular(Board.VoteScreen)) {
        return 1;
    }
    return TemplateVotesPerShowing(FileReadAll(Board.VoteScreen));
}

void ShowCheckScreen(const Board& Board, const Call& Call, const NuvRecord& Record) {
    TemplateScan Scan;
    Scan.Kind = TemplateKind::Check;
    Scan.Record = ScreenRecordOf(Record);
    // The check screen has no marker that waits for the caller.
    (void)RunTemplate(Call, Scan, Board.CheckScreen);
}

void ShowAnswerFile(const Board& Board, const Call& Call, std::string_view InfoFileName) {
    std::string Name(InfoFileName);
    // Looked for in DataDir alone, where it is opened: one of that name in
    // the current directory is no answer file.
    if (!AnswerFileNameIsPlain(Name) || !FileIsRegular(Board.DataDir + Name)) {
        DoorWrite(Call.Line, "Infoform not found for this user");
        return;
    }
    // Read whole and handed over in one write: only screens with markers
    // need their blocks.
    PlatformFile File = FileOpen(Board.DataDir + Name, FileMode::ReadOnly);
    std::string Bytes(static_cast<std::size_t>(FileSize(File)), '\0');
    FileReadAt(File, 0, reinterpret_cast<std::uint8_t*>(Bytes.data()), Bytes.size());
    FileClose(File);
    DoorWrite(Call.Line, Bytes);
}
