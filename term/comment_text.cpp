/*
 * Builds the prompt for a vote comment, joins the typed text to a coloured prefix naming the
 * voter, files the result in a slot, and strips the prefix again for display. Composing and
 * stripping depend on the same prefix bytes, so a change to one must be matched in the other. The
 * slots belong to the caller.
 */
#include "term/comment_text.h"

#include "term/door_output.h"

namespace {

constexpr std::string_view VoterColour = "\x1b[1;37;40m";
constexpr std::string_view LetterOpen = "\x1b[0;37;40m (";
constexpr std::string_view LetterClose = "):";

} // namespace

std::string CommentPromptText(std::string_view Prompt) {
    std::string Text = "\x1b[2B\x1b[80D";
    // A prompt line of 255 characters keeps the colour and the line end.
    Text += "\r\n" + std::string(Prompt) + "\x1b[0;37;40m\r\n";
    Text += "\x1b[0;37;40m:\x1b[1;37;40m";
    return Text;
}

std::string CommentCompose(std::string_view Voter, char Letter, std::string_view Text) {
    std::string Comment(VoterColour);
    Comment += Voter;
    Comment += LetterOpen;
    Comment += Letter;
    // The space is not part of LetterClose, so CommentWithoutVoter returns it with the text: "ok"
    // comes back as " ok".
    Comment += "): ";
    Comment += Text;
    return ExpandPipeCodes(CutText(Comment));
}

void CommentStore(CommentList& Comments, const std::string& Comment) {
    for (int C = 1; C <= CommentSlots; ++C) {
        if (Comments[C].empty()) {
            Comments[C] = Comment;
            return;
        }
    }
    // Once the slots are full, each further comment lands here, so a twelfth overwrites the
    // eleventh.
    Comments[1] = Comment;
}

std::string CommentWithoutVoter(std::string_view Comment) {
    if (Comment.starts_with(VoterColour)) {
        // The name may hold anything but the grey that follows it; the
        // letter is one byte.
        std::size_t Open = Comment.find(LetterOpen, VoterColour.size());
        std::size_t Close = Open == std::string_view::npos ? Open : Open + LetterOpen.size() + 1;
        if (Close != std::string_view::npos &&
            Comment.substr(Close, LetterClose.size()) == LetterClose) {
            return std::string(Comment.substr(Close + LetterClose.size()));
        }
    }
    std::size_t Colon = Comment.find(':');
    return Colon == std::string_view::npos ? std::string(Comment)
                                           : std::string(Comment.substr(Colon + 1));
}
