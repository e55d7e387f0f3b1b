#pragma once
// The template screens of the voting mode and the callback check, drawn
// from ScreenDir through the marker engine, and an applicant's answer file.
#include <string_view>

#include "store/board.h"
#include "store/nuv_record.h"
#include "term/template_screen.h"

// The letter of the caller's most recent vote in this run ("Y", "N", "A"),
// the byte 0 before the first; stored in his comments.
extern char VoteLetter;

// NUVMENU.ANS for the applicant at queue position Position (from 1), then
// ContinuePrompt and the answer. Returns when the caller goes on; when he
// declines it ends the call through FinishDoor.
void ShowMenuScreen(const Board& Board, int Position);

// NUVVOTE.ANS for Record: the caller votes at "&" and may comment at "*".
// What this showing added is returned, for the rewrite that joins it to the
// record on disk.
TemplateCast ShowVoteScreen(const Board& Board, const NuvRecord& Record);

// NUVcheck.ANS for the applicant's own Record; asks nothing.
void ShowCheckScreen(const Board& Board, const NuvRecord& Record);

// The applicant's answer file from DataDir, every byte as it stands, or
// "Infoform not found for this user".
void ShowAnswerFile(const Board& Board, std::string_view InfoFileName);
