/*
 * Runs the engine from scripts and compares whole outputs byte for byte, escape sequences
 * included. Show builds a scan for the shared Applicant, runs it and hands back the outcome, and a
 * copy of the scan when asked; tests that need the menu's queue or two showings on one scan call
 * TemplateRunScript themselves. The record, the Cast tally and the cursor shapes are checked
 * beside the output, which does not show them in full.
 */
#include "term/template_screen.h"

#include <gtest/gtest.h>

namespace {

using namespace std::string_literals;

const std::string Save = "\x1b[s";
const std::string Past = "\x1b[u\x1b[C";
// A composed comment is Bright, the voter's name, Grey, the vote letter, "): " and the text.
const std::string Bright = "\x1b[1;37;40m";
const std::string Grey = "\x1b[0;37;40m (";

std::string Count(char Ch) {
    return Save + Ch + Past;
}

// The three counts differ, so a mixed-up marker shows, and add up to 3, which VotesAndTheirKeys
// subtracts. Two comments are stored, so a new one goes to entry 3.
TemplateRecord Applicant() {
    TemplateRecord R;
    R.Name = "Nora Quill";
    R.AppliedTime = "9:05pm";
    R.AppliedDate = "7/4";
    R.YesVotes = 2;
    R.NoVotes = 1;
    R.AbstainVotes = 0;
    R.Comments[1] = Bright + "Wren" + Grey + "Y): Let her in";
    R.Comments[2] = Bright + "Tom" + Grey + "N): No";
    return R;
}

TemplateOutcome Show(TemplateKind Kind, std::string_view Screen,
                     TemplateRecord Record = Applicant(), std::string Keys = "",
                     std::vector<std::string> Lines = {}, TemplateScan* Out = nullptr) {
    TemplateScan S;
    S.Kind = Kind;
    S.Record = std::move(Record);
    S.Voter = "Jane Doe";
    TemplateOutcome O =
        TemplateRunScript(S, Screen, {std::move(Keys), std::move(Lines), "\x1b[0;31;40m?"});
    if (Out != nullptr) {
        *Out = S;
    }
    return O;
}

TEST(TemplateVote, MarkersInTheirFixedOrder) {
    struct Case {
        const char* What;
        std::string Screen;
        std::string Output;
    };
    TemplateRecord Ten = Applicant();
    Ten.YesVotes = 10;
    // In "!$$" the "!" moves the scan onto the first "$" after the "$" test, so that one is
    // dropped uncounted and the second shows comment 1. In "$$$" the third finds entry 3 empty and
    // leaves only the cursor moves.
    const Case Cases[] = {
        {"plain bytes pass", "Hi\x1b[1m", "Hi\x1b[1m"},
        {"name moves back over its length", "]", Save + "Nora Quill\x1b[10D" + Past},
        {"time and date", "%^", Save + "9:05pm\x1b[6D" + Past + Save + "7/4\x1b[3D" + Past},
        {"three counts side by side", "!@#x", Count('2') + Count('1') + Count('0') + "x"},
        {"a second ! is dropped", "!!x", Count('2') + "x"},
        {"@ then ! drops the !", "@!x", Count('1') + "x"},
        {"! then $ drops the $, no comment used", "!$$",
         Count('2') + Save + Applicant().Comments[1] + Past},
        {"! then % still shows the time", "!%", Count('2') + Save + "9:05pm\x1b[6D" + Past},
        {"comments in order, none past the stored ones", "$$$",
         Save + Applicant().Comments[1] + Past + Save + Applicant().Comments[2] + Past + Save +
             Past},
    };
    for (const Case& C : Cases) {
        TemplateOutcome O = Show(TemplateKind::Vote, C.Screen);
        EXPECT_EQ(O.Output, C.Output) << C.What;
        EXPECT_EQ(O.Stopped, TemplateNeed::Done) << C.What;
    }
    // 48 + 10 is 58, the character ":".
    EXPECT_EQ(Show(TemplateKind::Vote, "!", Ten).Output, Count(':'));
}

TEST(TemplateVote, ATwelveCharacterNameMovesBackTwelve) {
    TemplateRecord R = Applicant();
    // The shared name is 10 long; another length shows that the move follows the text.
    R.Name = "ABCDEFGHIJKL";
    EXPECT_EQ(Show(TemplateKind::Vote, "]", R).Output, Save + "ABCDEFGHIJKL\x1b[12D" + Past);
}

TEST(TemplateVote, ACountMarkerAtTheEndOfABlockLeavesTheNextBlockWhole) {
    // The "!" is the last of the first block's 1024 bytes, so the "$" opens the second. In one
    // block it would be dropped behind the "!"; here it meets all the tests and shows comment 1.
    std::string Screen(1023, '.');
    Screen += "!$";
    TemplateOutcome O = Show(TemplateKind::Vote, Screen);
    EXPECT_EQ(O.Output,
              std::string(1023, '.') + Count('2') + Save + Applicant().Comments[1] + Past);
}

TEST(TemplateVote, VotesAndTheirKeys) {
    struct Case {
        const char* What;
        std::string Screen;
        std::string Keys;
        std::string Output;
        int Yes, No, Abstain;
    };
    // Each Key stop uses up one key, ignored ones too: "xq7 \bY" meets five refusals before its
    // vote. A count marker after the "&" shows the raised count, 3 for a YES on 2.
    const Case Cases[] = {
        {"a YES", "&!", "Y", Save + "Y" + Past + Count('3'), 3, 1, 0},
        {"lower case counts, echoed upper", "&", "n", Save + "N" + Past, 2, 2, 0},
        {"CR abstains", "&#", "\r", Save + "A" + Past + Count('1'), 2, 1, 1},
        {"other keys wait", "&", "xq7 \bY", Save + "Y" + Past, 3, 1, 0},
        {"two & count two votes", "&&", "YN", Save + "Y" + Past + Save + "N" + Past, 3, 2, 0},
        {"no & counts nothing", "!", "", Count('2'), 2, 1, 0},
    };
    for (const Case& C : Cases) {
        TemplateScan S;
        TemplateOutcome O = Show(TemplateKind::Vote, C.Screen, Applicant(), C.Keys, {}, &S);
        EXPECT_EQ(O.Output, C.Output) << C.What;
        EXPECT_EQ(O.Stopped, TemplateNeed::Done) << C.What;
        EXPECT_EQ(S.Record.YesVotes, C.Yes) << C.What;
        EXPECT_EQ(S.Record.NoVotes, C.No) << C.What;
        EXPECT_EQ(S.Record.AbstainVotes, C.Abstain) << C.What;
        // The shared record starts with 3 votes in all, so the rest is what this showing cast: for
        // "YN", 3 + 2 + 0 - 3 = 2.
        EXPECT_EQ(S.Cast.Yes + S.Cast.No + S.Cast.Abstain, C.Yes + C.No + C.Abstain - 3) << C.What;
    }
}

TEST(TemplateVote, ACounterStopsAt255) {
    TemplateRecord R = Applicant();
    R.YesVotes = 255;
    TemplateScan S;
    Show(TemplateKind::Vote, "&", R, "Y", {}, &S);
    EXPECT_EQ(S.Record.YesVotes, 255);
    EXPECT_EQ(S.Cast.Yes, 1);
}

TEST(TemplateVote, TheCommentQuestion) {
    const std::string Prompt = "\x1b[2B\x1b[80D\r\n\x1b[0;31;40m?\x1b[0;37;40m\r\n"
                               "\x1b[0;37;40m:\x1b[1;37;40m";
    struct Case {
        const char* What;
        std::string Keys;
        std::vector<std::string> Lines;
        std::string Output;
        std::vector<std::string> Stored;
    };
    // The first key taken answers the "&", the next the "*". In "Yxn" the "x" is ignored and the
    // "n" declines. The echo keeps "|12" as typed, while the stored comment has a colour sequence
    // in its place.
    const Case Cases[] = {
        {"CR declines", "Y\r", {}, Save + "Y" + Past + Save + Past, {}},
        {"N declines, unechoed", "Yxn", {}, Save + "Y" + Past + Save + Past, {}},
        {"a comment with pipe codes",
         "Ay",
         {"Fine |12by me"},
         Save + "A" + Past + Save + "Y" + Prompt + "Fine |12by me" + Past,
         {Bright + "Jane Doe" + Grey + "A): Fine \x1b[1;31;40mby me"}},
        {"an empty comment ends in the prefix",
         "Ny",
         {""},
         Save + "N" + Past + Save + "Y" + Prompt + Past,
         {Bright + "Jane Doe" + Grey + "N): "}},
    };
    for (const Case& C : Cases) {
        TemplateScan S;
        TemplateOutcome O = Show(TemplateKind::Vote, "&*", Applicant(), C.Keys, C.Lines, &S);
        EXPECT_EQ(O.Output, C.Output) << C.What;
        EXPECT_EQ(S.Cast.Comments, C.Stored) << C.What;
        if (!C.Stored.empty()) {
            EXPECT_EQ(S.Record.Comments[3], C.Stored[0]) << C.What;
        }
    }
}

TEST(TemplateVote, ACommentBeforeTheFirstVoteCarriesTheLetterOfTheLastOne) {
    TemplateScan S;
    S.Kind = TemplateKind::Vote;
    S.Voter = "Jane Doe";
    TemplateRunScript(S, "*&", {"yY", {"first"}, ""});
    // VoteLetter is still a zero byte at the "*". The s suffix keeps the literal's full length; as
    // a plain C string it would end at that zero.
    EXPECT_EQ(S.Cast.Comments.at(0), Bright + "Jane Doe" + Grey + "\0): first"s);
    // The next applicant's showing keeps the run's letter.
    S.Record = {};
    // Without this the first comment would still be entry 0. VoteLetter is left, so the "*" takes
    // the earlier "Y" and not the "N" given after it.
    S.Cast = {};
    TemplateRunScript(S, "*&", {"yN", {"second"}, ""});
    EXPECT_EQ(S.Cast.Comments.at(0), Bright + "Jane Doe" + Grey + "Y): second");
}

TEST(TemplateVote, TenStoredCommentsMakeTheNewOneTheFirst) {
    TemplateRecord R = Applicant();
    for (int C = 1; C <= 10; ++C) {
        // With all ten taken, only entry 1 gives way; the others are not moved up.
        R.Comments[static_cast<std::size_t>(C)] = "old " + std::to_string(C);
    }
    TemplateScan S;
    Show(TemplateKind::Vote, "&*", R, "Yy", {"new"}, &S);
    EXPECT_EQ(S.Record.Comments[1], Bright + "Jane Doe" + Grey + "Y): new");
    EXPECT_EQ(S.Record.Comments[2], "old 2");
    EXPECT_EQ(S.Record.Comments[10], "old 10");
}

TEST(TemplateVote, CursorShapesAndAnEmptyScreen) {
    TemplateOutcome O = Show(TemplateKind::Vote, "");
    EXPECT_EQ(O.Output, "");
    EXPECT_EQ(O.Cursors, "SO");
    // One "S" at the start, one for each "$", and "O" at the end. The check screen neither stops
    // at "$" nor hides the cursor, so only the first "S" is left.
    EXPECT_EQ(Show(TemplateKind::Vote, "$x$").Cursors, "SSSO");
    EXPECT_EQ(Show(TemplateKind::Check, "$x$").Cursors, "S");
}

TEST(TemplateCheck, DropsTheQuestionsAndTheVoters) {
    TemplateRecord R = Applicant();
    R.Comments[1] = Bright + "Wren" + Grey + "Y): Welcome";
    // A name holding a ":" shows nothing of itself.
    R.Comments[2] = Bright + "Dr: Who" + Grey + "N): Not yet";
    // A comment the door did not write loses what stands before its ":".
    R.Comments[3] = "Sysop: see me";
    R.Comments[4] = "no colon";
    // The fifth "$" finds no comment and leaves only the cursor moves; "&" and "*" leave nothing,
    // not even a saved position.
    TemplateOutcome O = Show(TemplateKind::Check, "&*]$$$$$!", R);
    EXPECT_EQ(O.Output, Save + "Nora Quill\x1b[10D" + Past + Save + " Welcome" + Past + Save +
                            " Not yet" + Past + Save + " see me" + Past + Save + "no colon" + Past +
                            Save + Past + Count('2'));
    EXPECT_EQ(O.Stopped, TemplateNeed::Done);
}

TEST(TemplateMenu, NamesFromThePositionOnThenTheQuestion) {
    struct Case {
        const char* What;
        int Position;
        std::string Screen;
        std::string Keys;
        std::string Output;
        char Answer;
    };
    // From position 2 the three "$" ask for entries 2, 3 and 4 of a queue of three, so the last
    // shows nothing.
    const Case Cases[] = {
        {"names from the position", 2, "$,$,$.", "y", "Ben,Cy,.Go on? ", 'Y'},
        {"* dropped, other markers shown", 1, "*]!&%", "\r", "]!&%Go on? ", 'Y'},
        {"an empty screen still asks", 1, "", "xN", "Go on? ", 'N'},
    };
    for (const Case& C : Cases) {
        TemplateScan S;
        S.Kind = TemplateKind::Menu;
        S.Queue = {"Ann", "Ben", "Cy"};
        S.Position = C.Position;
        S.ContinuePrompt = "Go on? ";
        TemplateOutcome O = TemplateRunScript(S, C.Screen, {C.Keys, {}, ""});
        EXPECT_EQ(O.Output, C.Output) << C.What;
        EXPECT_EQ(S.Answer, C.Answer) << C.What;
        EXPECT_EQ(O.Stopped, TemplateNeed::Done) << C.What;
    }
    TemplateScan S;
    S.Kind = TemplateKind::Menu;
    S.Queue = {"Ann"};
    EXPECT_EQ(TemplateRunScript(S, "$", {"Y", {}, ""}).Cursors, "SO");
    S.Answer = 0;
    // The same scan again: TemplateBegin restarts the "$" count but leaves Answer, hence the reset
    // above. An "N" ends without hiding the cursor.
    EXPECT_EQ(TemplateRunScript(S, "$", {"n", {}, ""}).Cursors, "S");
}

TEST(TemplateAnswers, CrDefaultsAndLowerCase) {
    EXPECT_EQ(TemplateMenuAnswer('\r'), 'Y');
    EXPECT_EQ(TemplateMenuAnswer('n'), 'N');
    EXPECT_EQ(TemplateMenuAnswer('a'), 0);
    EXPECT_EQ(TemplateVoteAnswer('\r'), 'A');
    EXPECT_EQ(TemplateVoteAnswer('y'), 'Y');
    EXPECT_EQ(TemplateVoteAnswer('\b'), 0);
    EXPECT_EQ(TemplateCommentAnswer('\r'), 'N');
    EXPECT_EQ(TemplateCommentAnswer('a'), 0);
}

TEST(TemplateVotesPerShowing, TheVoteMarkersTheEngineStopsAt) {
    // Longer than two blocks: the markers in the last case lie at offsets 3000 and 6001, so the
    // tally must carry over from block to block.
    const std::string Long(3000, 'x');
    struct Case {
        std::string Screen;
        int Votes;
    } Cases[] = {
        {"", 1},
        {"No vote asked here\r\n", 1},
        {"Vote &\r\n", 1},
        {"Vote &\r\nSay *\r\nAgain &\r\n", 2},
        {"&&&", 3},
        // The byte after a count marker is not a marker of its own.
        {"!&&", 1},
        // A vote marker in a second block counts too.
        {Long + "&" + Long + "&", 2},
    };
    for (const Case& C : Cases) {
        EXPECT_EQ(TemplateVotesPerShowing(C.Screen), C.Votes) << C.Screen.substr(0, 40);
    }
}

} // namespace
