#pragma once
// The template screens of the voting mode and the callback check, drawn
// from ScreenDir through the marker engine, and an applicant's answer file.
// Each showing that waits for the caller says what the waits came to
// (call/call.h): the call goes on, or how it ends.
#include <string_view>

#include "call/call.h"
#include "store/board.h"
#include "store/nuv_record.h"
#include "term/template_screen.h"

// NUVMENU.ANS for the applicant at queue position Position (from 1) of the
// call's VoteQueue, then the continue prompt and the answer. The call goes
// on when the caller does; when he declines it ends with Finish.
[[nodiscard]] CallStep ShowMenuScreen(const Board& Board, const Call& Call, int Position);

// NUVVOTE.ANS for Record: the caller votes at "&" and may comment at "*".
// What this showing added goes into Cast, for the rewrite that joins it to
// the record on disk; the letter of his vote stays in the call's VoteLetter
// (stored in his comments).
[[nodiscard]] CallStep ShowVoteScreen(const Board& Board, Call& Call, const NuvRecord& Record,
                                      TemplateCast& Cast);

// How many votes a voter casts on the board's NUVVOTE.ANS (its "&"
// markers, TemplateVotesPerShowing); 1 when there is none to read.
int VoteScreenVotesPerVoter(const Board& Board);

// NUVcheck.ANS for the applicant's own Record; asks nothing.
void ShowCheckScreen(const Board& Board, const Call& Call, const NuvRecord& Record);

// The applicant's answer file from DataDir, every byte as it stands, or
// "Infoform not found for this user".
void ShowAnswerFile(const Board& Board, const Call& Call, std::string_view InfoFileName);
