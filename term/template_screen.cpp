/*
 * Walks the fed block byte by byte, copying plain bytes to Out and putting live data in place of
 * markers, until something is needed from outside; Waiting and At then hold the place. The caller
 * takes Out, answers through TemplateKey, TemplateComment, TemplateFeed or TemplateEnd, and calls
 * TemplateNext again; a cursor stop needs only that next call. TemplateBegin comes first, and
 * TemplateEnd once a block is asked for and none is left. TemplateRunScript is such a caller, fed
 * from strings.
 */
#include "term/template_screen.h"

#include <algorithm>

#include "platform/os/ascii_case.h"
#include "term/door_output.h"

namespace {

using Wait = TemplateScan::Wait;

constexpr std::uint8_t KeyReturn = 13;
constexpr std::string_view SavePosition = "\x1b[s";
// Back to the marker, then one column on: the template goes on drawing right
// of the marker whatever the data's length.
constexpr std::string_view PastMarker = "\x1b[u\x1b[C";

// The bytes that the vote and check screens never show themselves.
bool IsMarker(char Ch) {
    switch (Ch) {
    case ']':
    case '$':
    case '&':
    case '*':
    case '!':
    case '@':
    case '#':
    case '%':
    case '^':
        return true;
    default:
        return false;
    }
}

// A counter that stops at 255 rather than wrapping to 0.
void Raise(std::uint8_t& Count) {
    if (Count < 255) {
        ++Count;
    }
}

// CursorAsked starts false so that TemplateNext reports the stop once before it goes on to After.
void StopForCursor(TemplateScan& S, char Shape, Wait After) {
    S.Shape = Shape;
    S.Waiting = Wait::Cursor;
    S.AfterCursor = After;
    S.CursorAsked = false;
}

// "]", "%" and "^": the text, moved back over its length, then past the
// marker.
void TextField(TemplateScan& S, const std::string& Text) {
    S.Out += SavePosition;
    S.Out += Text;
    S.Out += "\x1b[" + NumberText(static_cast<std::int32_t>(Text.size())) + "D";
    S.Out += PastMarker;
}

// "!", "@" and "#": one character, 48 + the count, never two digits.
void CountField(TemplateScan& S, std::uint8_t Count) {
    S.Out += SavePosition;
    S.Out += static_cast<char>(static_cast<std::uint8_t>(48 + Count));
    S.Out += PastMarker;
}

// What a "$" shows once the cursor is set.
void DollarData(TemplateScan& S) {
    const int K = S.Dollars;
    if (S.Kind == TemplateKind::Menu) {
        // With Position 2 the first "$" takes entry 2, which is Queue[1]. A negative sum becomes a
        // huge unsigned value and fails the upper test, so it shows nothing, like an entry past
        // the queue.
        std::size_t Entry = static_cast<std::size_t>(S.Position + K - 1);
        if (Entry >= 1 && Entry <= S.Queue.size()) {
            S.Out += S.Queue[Entry - 1];
        }
    } else {
        if (K <= CommentSlots) {
            const std::string& Comment = S.Record.Comments[static_cast<std::size_t>(K)];
            S.Out += S.Kind == TemplateKind::Check ? CommentWithoutVoter(Comment) : Comment;
        }
        // Sent even when there was no comment to show, because FieldStep has already saved the
        // position.
        S.Out += PastMarker;
    }
    // The scan stayed on the "$" during a cursor stop; it is passed here for every kind of screen.
    ++S.At;
}

// One step of the menu at S.At; true when it stopped.
bool MenuStep(TemplateScan& S) {
    char B = S.Block[S.At];
    if (B == '$') {
        ++S.Dollars;
        StopForCursor(S, 'S', Wait::DollarData);
        return true;
    }
    if (B != '*') {
        S.Out += B;
    }
    ++S.At;
    return false;
}

// One step of the vote or check screen at S.At: the nine tests in their
// fixed order; true when it stopped.
bool FieldStep(TemplateScan& S) {
    const bool Vote = S.Kind == TemplateKind::Vote;
    char B = S.Block[S.At];
    // A text marker leaves B as it is: the later tests fail, IsMarker holds it back and the shared
    // step at the end passes it.
    if (B == ']') {
        TextField(S, S.Record.Name);
    }
    if (B == '$') {
        S.Out += SavePosition;
        ++S.Dollars;
        if (Vote) {
            StopForCursor(S, 'S', Wait::DollarData);
            return true;
        }
        DollarData(S);
        return false;
    }
    // At stays on the marker while the question is open. On the check screen "&" and "*" fall
    // through and are dropped.
    if (Vote && B == '&') {
        S.Out += SavePosition;
        S.Waiting = Wait::VoteKey;
        return true;
    }
    if (Vote && B == '*') {
        S.Out += SavePosition;
        S.Waiting = Wait::CommentKey;
        return true;
    }
    // A count marker moves the scan on by one: the byte after it meets only
    // the tests that follow, and a move past the block's end ends the block.
    const std::pair<char, std::uint8_t> Counts[] = {
        {'!', S.Record.YesVotes}, {'@', S.Record.NoVotes}, {'#', S.Record.AbstainVotes}};
    // In "!@#x" one pass shows all three counts and then the "x". In "!!x" the second "!" comes
    // after its test has gone by and is dropped.
    for (const auto& [Marker, Count] : Counts) {
        if (B == Marker) {
            CountField(S, Count);
            // At the block's end the string would yield a zero byte, which is no marker and would
            // be sent out. Returning makes TemplateNext ask for the next block, whose first byte
            // meets all the tests.
            if (++S.At >= S.Block.size()) {
                return false;
            }
            B = S.Block[S.At];
        }
    }
    if (B == '%') {
        TextField(S, S.Record.AppliedTime);
    }
    if (B == '^') {
        TextField(S, S.Record.AppliedDate);
    }
    if (!IsMarker(B)) {
        S.Out += B;
    }
    ++S.At;
    return false;
}

TemplateNeed NeedOf(Wait W) {
    switch (W) {
    case Wait::Cursor:
        return TemplateNeed::Cursor;
    case Wait::VoteKey:
    case Wait::CommentKey:
    case Wait::MenuKey:
        return TemplateNeed::Key;
    case Wait::CommentLine:
        return TemplateNeed::Comment;
    case Wait::Done:
        return TemplateNeed::Done;
    default:
        return TemplateNeed::Block;
    }
}

} // namespace

char TemplateMenuAnswer(std::uint8_t Key) {
    char A = Key == KeyReturn ? 'Y' : AsciiUpper(static_cast<char>(Key));
    return A == 'Y' || A == 'N' ? A : 0;
}

char TemplateVoteAnswer(std::uint8_t Key) {
    char A = Key == KeyReturn ? 'A' : AsciiUpper(static_cast<char>(Key));
    return A == 'Y' || A == 'N' || A == 'A' ? A : 0;
}

char TemplateCommentAnswer(std::uint8_t Key) {
    char A = Key == KeyReturn ? 'N' : AsciiUpper(static_cast<char>(Key));
    return A == 'Y' || A == 'N' ? A : 0;
}

// Record, Cast, VoteLetter, Answer and Out are left alone, so a second showing on the same scan
// carries them over unless the caller resets them. The emptied block makes the scan ask for input
// first.
void TemplateBegin(TemplateScan& S) {
    S.Dollars = 0;
    S.Block.clear();
    S.At = 0;
    S.Waiting = Wait::None;
    if (S.Kind != TemplateKind::Menu) {
        StopForCursor(S, 'S', Wait::None);
    }
}

void TemplateFeed(TemplateScan& S, std::string_view Block) {
    S.Block.assign(Block.substr(0, TemplateBlockSize));
    S.At = 0;
}

TemplateNeed TemplateNext(TemplateScan& S) {
    // A cursor stop takes two calls: the first reports it, the second takes the shape as set.
    // Stops set outside the scan are reported here, those met while scanning at the loop's return.
    if (S.Waiting == Wait::Cursor && !S.CursorAsked) {
        S.CursorAsked = true;
        return TemplateNeed::Cursor;
    }
    if (S.Waiting == Wait::Cursor) {
        // The caller has set the shape; the step goes on.
        S.CursorAsked = false;
        S.Waiting = S.AfterCursor;
        if (S.Waiting == Wait::DollarData) {
            S.Waiting = Wait::None;
            DollarData(S);
        }
    }
    if (S.Waiting != Wait::None) {
        return NeedOf(S.Waiting);
    }
    while (S.At < S.Block.size()) {
        bool Stopped = S.Kind == TemplateKind::Menu ? MenuStep(S) : FieldStep(S);
        if (Stopped) {
            // The return below is itself the report, so the next call must not repeat it.
            S.CursorAsked = S.Waiting == Wait::Cursor;
            return NeedOf(S.Waiting);
        }
    }
    return TemplateNeed::Block;
}

void TemplateKey(TemplateScan& S, std::uint8_t Key) {
    switch (S.Waiting) {
    case Wait::VoteKey: {
        char Letter = TemplateVoteAnswer(Key);
        if (Letter == 0) {
            return;
        }
        TemplateRecord& R = S.Record;
        std::uint8_t& Count = Letter == 'Y'   ? R.YesVotes
                              : Letter == 'N' ? R.NoVotes
                                              : R.AbstainVotes;
        // The record's count sticks at 255 while the tally in Cast still rises, so Cast tells how
        // many votes were given.
        Raise(Count);
        ++(Letter == 'Y' ? S.Cast.Yes : Letter == 'N' ? S.Cast.No : S.Cast.Abstain);
        // Outlives the showing: a comment stored before the next vote carries this letter.
        S.VoteLetter = Letter;
        S.Out += Letter;
        S.Out += PastMarker;
        ++S.At;
        S.Waiting = Wait::None;
        return;
    }
    case Wait::CommentKey: {
        char Answer = TemplateCommentAnswer(Key);
        if (Answer == 'Y') {
            S.Out += 'Y';
            // At stays on the "*" until TemplateComment has the text.
            S.Waiting = Wait::CommentLine;
        } else if (Answer == 'N') {
            S.Out += PastMarker;
            ++S.At;
            S.Waiting = Wait::None;
        }
        return;
    }
    case Wait::MenuKey: {
        char Answer = TemplateMenuAnswer(Key);
        if (Answer == 'Y') {
            S.Answer = 'Y';
            // "Y" hides the cursor before the end; "N" ends with the shape as it was.
            StopForCursor(S, 'O', Wait::Done);
        } else if (Answer == 'N') {
            S.Answer = 'N';
            S.Waiting = Wait::Done;
        }
        return;
    }
    default:
        return;
    }
}

void TemplateComment(TemplateScan& S, std::string_view Text) {
    if (S.Waiting != Wait::CommentLine) {
        return;
    }
    // VoteLetter is that of the last vote given, or a zero byte when none has come yet.
    std::string Comment = CommentCompose(S.Voter, S.VoteLetter, Text);
    CommentStore(S.Record.Comments, Comment);
    S.Cast.Comments.push_back(Comment);
    S.Out += PastMarker;
    ++S.At;
    S.Waiting = Wait::None;
}

void TemplateEnd(TemplateScan& S) {
    switch (S.Kind) {
    case TemplateKind::Menu:
        S.Out += S.ContinuePrompt;
        S.Waiting = Wait::MenuKey;
        break;
    case TemplateKind::Vote:
        StopForCursor(S, 'O', Wait::Done);
        break;
    case TemplateKind::Check:
        S.Waiting = Wait::Done;
        break;
    }
}

TemplateOutcome TemplateRunScript(TemplateScan& S, std::string_view Screen,
                                  const TemplateScript& Script) {
    TemplateOutcome O;
    std::size_t NextKey = 0;
    std::size_t NextLine = 0;
    std::size_t Fed = 0;
    bool AnyBlock = false;
    TemplateBegin(S);
    for (;;) {
        TemplateNeed Need = TemplateNext(S);
        // Taken before the need is served, which keeps the order: the echoed "Y" comes before the
        // comment prompt and the typed text added below.
        O.Output += S.Out;
        S.Out.clear();
        switch (Need) {
        case TemplateNeed::Cursor:
            O.Cursors += S.Shape;
            break;
        case TemplateNeed::Key:
            if (NextKey >= Script.Keys.size()) {
                O.Stopped = Need;
                return O;
            }
            // An ignored key is used up too; the same stop comes round for the next one.
            TemplateKey(S, static_cast<std::uint8_t>(Script.Keys[NextKey++]));
            break;
        case TemplateNeed::Comment: {
            if (NextLine >= Script.Lines.size()) {
                O.Stopped = Need;
                return O;
            }
            // What ReadLine keeps of the typing, and echoes.
            std::string Typed;
            for (char Ch : Script.Lines[NextLine++]) {
                if (Ch >= 32 && Ch <= 126 && Typed.size() < TextMax) {
                    Typed += Ch;
                }
            }
            O.Output += CommentPromptText(Script.CommentPrompt) + Typed;
            TemplateComment(S, Typed);
            break;
        }
        case TemplateNeed::Block:
            // An empty file is still read once, as one empty block.
            if (!AnyBlock || Fed < Screen.size()) {
                // A screen of 1025 bytes gives blocks of 1024 and 1; one of exactly 1024 gives a
                // single block and then the end.
                std::string_view Block = Screen.substr(Fed, TemplateBlockSize);
                Fed += Block.size();
                AnyBlock = true;
                TemplateFeed(S, Block);
            } else {
                TemplateEnd(S);
            }
            break;
        case TemplateNeed::Done:
            O.Stopped = Need;
            return O;
        }
    }
}

int TemplateVotesPerShowing(std::string_view Screen) {
    // Every question answered with CR: an ABSTAIN at each "&", no comment
    // at each "*". No showing asks more questions than the screen has bytes.
    TemplateScan Scan;
    Scan.Kind = TemplateKind::Vote;
    TemplateScript Script;
    // Counting "&" characters would not do: in "!&&" the first "&" is dropped behind the "!", and
    // only one vote is cast.
    Script.Keys.assign(Screen.size() + 1, '\r');
    TemplateRunScript(Scan, Screen, Script);
    return std::max(1, Scan.Cast.Yes + Scan.Cast.No + Scan.Cast.Abstain);
}
