#pragma once
// A vote comment as the door stores it: bright white, the voter's name, grey
// " (", the vote letter, "): ", then what the voter typed, pipe codes
// expanded, at most 255 characters. The applicant is shown the text alone.
#include <array>
#include <string>
#include <string_view>

// Comments 1..10 of an applicant (entry 0 unused); an empty entry is free.
inline constexpr int CommentSlots = 10;
using CommentList = std::array<std::string, CommentSlots + 1>;

// What the voter is shown before he types: two lines down and back to the
// first column, CR LF, Prompt (prompt line 4), grey, CR LF, a grey ":" and
// bright white for the typing.
std::string CommentPromptText(std::string_view Prompt);

// The stored form of a comment: the pieces joined, cut to 255, then pipe
// codes expanded (again at most 255). Letter is the vote letter, or the byte
// 0 before the first vote of a run.
std::string CommentCompose(std::string_view Voter, char Letter, std::string_view Text);

// Stores Comment in the first free entry; when all ten hold a comment it
// replaces entry 1.
void CommentStore(CommentList& Comments, const std::string& Comment);

// A stored comment without the prefix that names the voter and his vote:
// the door's own prefix (bright white, a name, grey " (", one letter, "):")
// is dropped however the name reads, so a ":" inside a name shows nothing of
// it; a comment without that prefix loses everything up to its first ":",
// and one with no ":" at all is shown whole.
std::string CommentWithoutVoter(std::string_view Comment);
