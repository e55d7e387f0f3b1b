#include "nuv/vote_comments.h"

#include "config/prompt_file.h"
#include "nuv/vote_rules.h"
#include "shell/lifecycle.h"
#include "store/board_lock.h"
#include "term/comment_text.h"
#include "term/door_output.h"
#include "term/input.h"

std::string EnterComment() {
    DoorWrite(CommentPromptText(PromptTable[4]));
    std::string Text;
    ReadLine(Text);
    return Text;
}

std::string ResultsText(const std::vector<NuvRecord>& Records, std::string_view Caller) {
    std::string Text = "\x1b[1;37;40m";
    bool Listed = false;
    for (const NuvRecord& R : Records) {
        if (!VoteIsOpen(R)) {
            continue;
        }
        for (int V = 1; V <= NuvVoterCount; ++V) {
            if (!VoteNameIsCaller(R.Voters[static_cast<std::size_t>(V)], Caller)) {
                continue;
            }
            if (!Listed) {
                Text += "\r\n";
                Text += "\r\n" + PromptTable[3] + "\r\n";
            }
            Text += PromptTable[10];
            Text += "  " + R.Name + "       YES:" + NumberText(R.YesVotes) +
                    "  NO:" + NumberText(R.NoVotes) + "\r\n";
            if (R.Comments[1].empty()) {
                Text += " No Comments\r\n";
            }
            for (int C = 1;
                 C <= NuvCommentCount && !R.Comments[static_cast<std::size_t>(C)].empty(); ++C) {
                // A comment of 255 characters keeps its line end.
                Text += " " + R.Comments[static_cast<std::size_t>(C)] + "\r\n";
            }
            Text += PromptTable[11];
            Listed = true;
        }
    }
    if (!Listed) {
        Text += PromptTable[2];
    }
    return Text;
}

void ShowResults(const Board& Board) {
    std::vector<NuvRecord> Records;
    {
        BoardLock Lock(Board);
        NuvFile File;
        NuvOpenCreating(Lock, File);
        Records = NuvReadRest(File);
        NuvClose(File);
    }
    DoorWrite(ResultsText(Records, CallerName));
}
