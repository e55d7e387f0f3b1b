#pragma once
// The marker engine of the template screens. The sysop draws NUVMENU.ANS,
// NUVVOTE.ANS and NUVcheck.ANS as ANSI files with marker characters where
// live data goes; the engine turns the screen's bytes, block by block, into
// what the caller is shown, and stops wherever the screen needs something
// from outside: a cursor shape on the local screen, a key, a comment line,
// the next block. It touches no file and no terminal, so a showing can be
// run from a script (TemplateRunScript) as well as by the door.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "term/comment_text.h"

enum class TemplateKind { Menu, Vote, Check };

// The applicant as the vote and check screens show him.
struct TemplateRecord {
    std::string Name;
    std::string AppliedTime;
    std::string AppliedDate;
    std::uint8_t YesVotes = 0;
    std::uint8_t NoVotes = 0;
    std::uint8_t AbstainVotes = 0;
    CommentList Comments{};
};

// What one showing of the vote screen added: the votes given at its "&"
// markers and the comments stored at its "*" markers, in order.
struct TemplateCast {
    int Yes = 0;
    int No = 0;
    int Abstain = 0;
    std::vector<std::string> Comments;
};

enum class TemplateNeed {
    Block,   // the block is scanned: feed the next one, or TemplateEnd
    Cursor,  // set the local cursor to Shape ("S" standard, "O" hidden)
    Key,     // one key from GetKey for TemplateKey
    Comment, // the comment question was answered "Y": the comment's text
    Done,    // the showing is over
};

struct TemplateScan {
    TemplateKind Kind = TemplateKind::Vote;
    // Vote and check screens.
    TemplateRecord Record;
    TemplateCast Cast;
    // The menu: the queued names (entry 0 is queue position 1) and the
    // position of the applicant about to come up.
    std::vector<std::string> Queue;
    int Position = 1;
    // The caller, for the comments he stores, and the letter of his most
    // recent vote in this run (byte 0 before the first).
    std::string Voter;
    char VoteLetter = 0;
    // The menu's question after the screen.
    std::string ContinuePrompt;
    // The menu's answer once given: "Y" or "N".
    char Answer = 0;

    // Output not yet handed on; the caller takes it at every stop.
    std::string Out;
    // The cursor shape of a Cursor stop.
    char Shape = 0;

    // Scan state.
    std::string Block;
    std::size_t At = 0;
    int Dollars = 0;
    enum class Wait { None, Cursor, DollarData, VoteKey, CommentKey, CommentLine, MenuKey, Done };
    Wait Waiting = Wait::None;
    Wait AfterCursor = Wait::None;
    bool CursorAsked = false;
};

// A showing starts: the counter of "$" markers starts at 0. The vote and
// check screens first set the standard cursor.
void TemplateBegin(TemplateScan& Scan);
// A screen is read and scanned in blocks of this many bytes at most.
inline constexpr std::size_t TemplateBlockSize = 1024;
// The next block of at most TemplateBlockSize bytes; any more is dropped.
void TemplateFeed(TemplateScan& Scan, std::string_view Block);
// Runs the engine until it needs something; the output so far is in Out.
TemplateNeed TemplateNext(TemplateScan& Scan);
// A key for a Key stop. Keys that the question does not take are ignored
// and the stop stays.
void TemplateKey(TemplateScan& Scan, std::uint8_t Key);
// The typed text for a Comment stop: composed, stored in the first free
// comment slot (entry 1 when all ten are taken) and noted in Cast.
void TemplateComment(TemplateScan& Scan, std::string_view Text);
// The whole screen file has been fed: the menu asks ContinuePrompt, the
// vote screen hides the cursor.
void TemplateEnd(TemplateScan& Scan);

// The answers to the screens' questions: "Y", "N" or "A" as upper case, or
// 0 for a key the question ignores. A CR counts as "Y" on the menu, "A" on
// the vote key and "N" on the comment question.
char TemplateMenuAnswer(std::uint8_t Key);
char TemplateVoteAnswer(std::uint8_t Key);
char TemplateCommentAnswer(std::uint8_t Key);

// A showing run from a script, as the door runs it from the caller's keys:
// Screen is split into 1024-byte blocks as the file is read, Keys answer
// the Key stops one at a time and Lines the Comment stops (each echoed as
// typed, after the comment prompt CommentPrompt). Output holds every byte
// shown, Cursors every cursor shape set, in order; the scan ends stopped at
// the first need the script cannot meet.
struct TemplateScript {
    std::string Keys;
    std::vector<std::string> Lines;
    std::string CommentPrompt;
};
struct TemplateOutcome {
    std::string Output;
    std::string Cursors;
    TemplateNeed Stopped = TemplateNeed::Done;
};
TemplateOutcome TemplateRunScript(TemplateScan& Scan, std::string_view Screen,
                                  const TemplateScript& Script);

// How many votes one showing of the vote screen Screen casts: the "&"
// markers the engine stops at (a screen may ask for the vote more than
// once, each key counted), at least 1.
int TemplateVotesPerShowing(std::string_view Screen);
