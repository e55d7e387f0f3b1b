#pragma once
// What voters say and see: the comment a voter types on the vote screen,
// and the listing of the open applicants he has voted on.
#include <string>
#include <string_view>
#include <vector>

#include "call/call.h"
#include "config/prompt_file.h"
#include "store/board.h"
#include "store/nuv_record.h"

// Shows the comment prompt (prompt line 4) and reads the voter's line into
// Text; the vote screen stores it with his name and vote letter in front.
[[nodiscard]] CallStep EnterComment(const Call& Call, std::string& Text);

// The lines of the results listing for the caller Caller over Records, as
// they are shown with Prompts: the header once before the first listed
// applicant, each applicant with his YES and NO counts and his comments (or
// " No Comments") between prompt lines 10 and 11; prompt line 2 when nothing
// is listed. An applicant is listed once for each voter entry holding Caller.
std::string ResultsText(const std::vector<NuvRecord>& Records, std::string_view Caller,
                        const PromptList& Prompts);

// The results listing for the caller. The NUV file is read under the node
// lock; the listing is written after the lock is released.
void ShowResults(const Board& Board, const Call& Call);
