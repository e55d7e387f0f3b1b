/*
 * Reads a voter's comment and lists the open cases the caller has voted on. ResultsText builds the
 * whole listing as one string from records and prompts, so it needs neither lock nor line.
 * ShowResults gathers the records under the lock and writes that string afterwards, so a slow line
 * does not hold up other nodes.
 */
#include "nuv/vote_comments.h"

#include "call/call_input.h"
#include "nuv/vote_rules.h"
#include "store/board_lock.h"
#include "term/comment_text.h"
#include "term/door_output.h"

CallStep EnterComment(const Call& Call, std::string& Text) {
    const std::string Prompt = CommentPromptText(Call.Prompts.Table[4]);
    // If the prompt has no line end, rfind gives npos and adding 1 wraps to 0, so the whole prompt
    // is repeated below a timer's line.
    DoorWrite(Call.Line, Prompt);
    // Below a timer's line the comment goes on after the prompt's last line.
    return CallReadLine(Call, Text, std::string_view(Prompt).substr(Prompt.rfind('\n') + 1));
}

std::string ResultsText(const std::vector<NuvRecord>& Records, std::string_view Caller,
                        const PromptList& Prompts) {
    std::string Text = "\x1b[1;37;40m";
    bool Listed = false;
    for (const NuvRecord& R : Records) {
        if (!VoteIsOpen(R)) {
            continue;
        }
        // The loop does not stop at a match, which is why a caller held in two voter entries gets
        // the case listed twice.
        for (int V = 1; V <= NuvVoterCount; ++V) {
            if (!VoteNameIsCaller(R.Voters[static_cast<std::size_t>(V)], Caller)) {
                continue;
            }
            if (!Listed) {
                Text += "\r\n";
                Text += "\r\n" + Prompts[3] + "\r\n";
            }
            Text += Prompts[10];
            Text += "  " + R.Name + "       YES:" + NumberText(R.YesVotes) +
                    "  NO:" + NumberText(R.NoVotes) + "\r\n";
            if (R.Comments[1].empty()) {
                Text += " No Comments\r\n";
            }
            // Stops at the first empty comment, so one stored after a gap would not be shown. The
            // count is tested first, which keeps the index within the slots.
            for (int C = 1;
                 C <= NuvCommentCount && !R.Comments[static_cast<std::size_t>(C)].empty(); ++C) {
                // A comment of 255 characters keeps its line end.
                Text += " " + R.Comments[static_cast<std::size_t>(C)] + "\r\n";
            }
            Text += Prompts[11];
            Listed = true;
        }
    }
    if (!Listed) {
        Text += Prompts[2];
    }
    return Text;
}

void ShowResults(const Board& Board, const Call& Call) {
    std::vector<NuvRecord> Records;
    {
        BoardLock Lock(Board);
        NuvFile File;
        NuvOpenCreating(Lock, File);
        Records = NuvReadRest(File);
        NuvClose(File);
    }
    DoorWrite(Call.Line, ResultsText(Records, Call.Name, Call.Prompts.Table));
}
