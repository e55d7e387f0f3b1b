/*
 * Checks the voting rules on records built in memory, with no file, lock or terminal. Table-driven
 * tests fill a fresh record from each row and compare what the rules answer, so a failing row is
 * named by its trace or streamed values. The tests follow a vote through its stages: who may vote,
 * whether a record's counts can be believed, how a vote is merged, which thresholds it reaches,
 * and what is logged. Each record is built anew from the same starting state, so no test depends
 * on another.
 */
#include "nuv/vote_rules.h"

#include <gtest/gtest.h>

#include "tests/support/door_session.h"

namespace {

// Only the name is set on top of NuvNew, so a test's outcome hangs on the fields it changes
// itself.
NuvRecord Applicant(const std::string& Name) {
    NuvRecord R = NuvNew();
    R.Name = Name;
    return R;
}

TEST(VoteRules, WhoIsQueued) {
    struct Case {
        const char* What;
        std::string Caller;
        bool Closed, Nuked, Validated;
        std::vector<std::string> Voters;
        bool Queued, HasVoted, Own;
    };
    std::vector<std::string> Full;
    for (int V = 1; V <= NuvVoterCount; ++V) {
        Full.push_back("Voter " + std::to_string(V));
    }
    std::vector<std::string> FullWithCaller = Full;
    // Index 49 is the fiftieth name, and the loop below shifts it to Voters[50], so a search that
    // stops one entry early would miss the caller.
    FullWithCaller[49] = "Wren Hall";
    // Names are compared with exact case: "wren hall" is still offered a record on which "Wren
    // Hall" has voted.
    const Case Cases[] = {
        {"open, not voted", "Wren Hall", false, false, false, {"Ben Ash"}, true, false, false},
        {"voted", "Wren Hall", false, false, false, {"Ben Ash", "Wren Hall"}, false, true, false},
        {"voted, other case", "wren hall", false, false, false, {"Wren Hall"}, true, false, false},
        {"closed", "Wren Hall", true, false, false, {}, false, false, false},
        {"nuked", "Wren Hall", false, true, false, {}, false, false, false},
        {"validated", "Wren Hall", false, false, true, {}, false, false, false},
        {"voters full", "Wren Hall", false, false, false, Full, false, false, false},
        {"caller in the last entry", "Wren Hall", false, false, false, FullWithCaller, false, true,
         false},
        {"own application", "Nora Quill", false, false, false, {}, false, false, true},
        // An empty name would match every free voter entry and a nameless
        // record: it matches nothing.
        {"empty caller", "", false, false, false, {"Ben Ash"}, true, false, false},
    };
    for (const Case& K : Cases) {
        SCOPED_TRACE(K.What);
        NuvRecord R = Applicant("Nora Quill");
        R.Closed = K.Closed;
        R.Nuked = K.Nuked;
        R.Validated = K.Validated;
        for (std::size_t V = 0; V < K.Voters.size(); ++V) {
            // Voter entries are numbered from 1 while the row's vector counts from 0.
            R.Voters[V + 1] = K.Voters[V];
        }
        // The vote counters stay at 0 here, so a refusal comes from the flags, the voters or the
        // name and not from implausible counts.
        EXPECT_EQ(VoteMayQueue(R, K.Caller, 1), K.Queued);
        EXPECT_EQ(VoteHasVoted(R, K.Caller), K.HasVoted);
        EXPECT_EQ(VoteIsOwnRecord(R, K.Caller), K.Own);
    }
    // Two empty names are equal as strings, yet must not count as the same person.
    EXPECT_FALSE(VoteIsOwnRecord(Applicant(""), ""));
    // A caller's name is matched by its first 36 characters, as stored.
    const std::string Long = "Bartholomew Fitzgerald-Worthington III";
    // The full name has 38 characters, so the stored one ends in "Worthington I" and a plain
    // comparison of the two would fail.
    EXPECT_TRUE(VoteIsOwnRecord(Applicant(Long.substr(0, 36)), Long));
}

TEST(VoteRules, CountsTheVotersDoNotAccountForAreNotActedOn) {
    struct Case {
        int Yes, No, Abstain, Voters;
        bool Plausible;
        // Last in the struct with a default, so rows for a screen that asks once can leave it out.
        int PerVoter = 1; // the votes the board's vote screen asks each voter for
    };
    // The three counters together may reach Voters times PerVoter: 3+1+0 = 4 fits two voters asked
    // twice, 3+1+1 = 5 does not. With 50 voters the limit no longer applies.
    const Case Cases[] = {
        {0, 0, 0, 0, true},
        {1, 1, 1, 3, true},
        // A screen that asks twice: two voters account for four votes.
        {3, 1, 0, 2, true, 2},
        {3, 1, 1, 2, false, 2},
        {4, 0, 0, 2, false, 1},
        {0, 0, 0, 0, true, 0}, // read as 1
        {2, 0, 0, 1, false, 0},
        {2, 0, 0, 3, true},
        {200, 0, 0, 0, false},
        {1, 1, 1, 2, false},
        {255, 255, 255, 0, false},
        // With every entry taken, later votes are counted without a voter.
        {255, 255, 255, 50, true},
        {30, 0, 0, 49, true},
    };
    for (const Case& K : Cases) {
        NuvRecord R = Applicant("Nora Quill");
        R.YesVotes = static_cast<std::uint8_t>(K.Yes);
        R.NoVotes = static_cast<std::uint8_t>(K.No);
        R.AbstainVotes = static_cast<std::uint8_t>(K.Abstain);
        for (int V = 1; V <= K.Voters; ++V) {
            R.Voters[static_cast<std::size_t>(V)] = "Voter " + std::to_string(V);
        }
        EXPECT_EQ(VoteCountsPlausible(R, K.PerVoter), K.Plausible) << K.Yes << " " << K.Voters;
        // The row with 50 voters is plausible but still not offered, since no entry is free for
        // the caller's name.
        EXPECT_EQ(VoteMayQueue(R, "Wren Hall", K.PerVoter), K.Plausible && K.Voters < 50) << K.Yes;
        // The maintenance pass reads the same off the record's bytes.
        NuvEncode(R);
        // NuvCaseOf sees only the image bytes, so the fields set above must be encoded into them
        // first.
        NuvCase C = NuvCaseOf(R.Image.data());
        EXPECT_EQ(VoteCountsPlausible(C.Votes, C.VotersUsed, K.PerVoter), K.Plausible);
    }
}

TEST(VoteRules, MergeJoinsTheVoteToTheRecordOnDisk) {
    NuvRecord OnDisk = Applicant("Nora Quill");
    OnDisk.YesVotes = 2;
    OnDisk.NoVotes = 255;
    OnDisk.Voters[1] = "Ben Ash";
    OnDisk.Voters[3] = "Cora Vance";
    OnDisk.Comments[1] = "first";
    TemplateCast Cast;
    Cast.Yes = 1;
    Cast.No = 1;
    Cast.Comments = {"mine"};
    // OnDisk is kept unchanged as the reference for the comparison at the end.
    NuvRecord Merged = OnDisk;
    VoteMerge(Merged, Cast, "Wren Hall");
    EXPECT_EQ(Merged.YesVotes, 3);
    // A counter at 255 stays there.
    EXPECT_EQ(Merged.NoVotes, 255);
    EXPECT_EQ(Merged.AbstainVotes, 0);
    // The first free voter entry, between two taken ones.
    EXPECT_EQ(Merged.Voters[2], "Wren Hall");
    EXPECT_EQ(Merged.Comments[2], "mine");
    // The expected changes are taken back by hand, so an empty difference shows that the merge
    // touched nothing else. NoVotes needs no undoing because it stayed at 255.
    Merged.YesVotes = OnDisk.YesVotes;
    Merged.Voters[2] = "";
    Merged.Comments[2] = "";
    EXPECT_EQ(NuvDifference(Merged, OnDisk), "");
}

TEST(VoteRules, Thresholds) {
    struct Case {
        // YesVotes and NoVotes are the record's counters, Yes and No the thresholds they are held
        // against.
        int YesVotes, NoVotes, Yes, No;
        bool Validated, Nuked;
        bool Validate, Delete;
    };
    // A threshold is reached at equality, so 0 votes reach a threshold of 0. Both decisions can
    // come out true together, as with 3 and 3 against 3 and 3.
    const Case Cases[] = {
        {2, 0, 3, 3, false, false, false, false}, {3, 0, 3, 3, false, false, true, false},
        {0, 3, 3, 3, false, false, false, true},  {3, 3, 3, 3, false, false, true, true},
        {0, 0, 0, 0, false, false, true, true},   {5, 0, 3, 3, true, false, false, false},
        {0, 5, 3, 3, false, true, false, false},
    };
    for (const Case& K : Cases) {
        NuvRecord R = Applicant("Nora Quill");
        R.YesVotes = static_cast<std::uint8_t>(K.YesVotes);
        R.NoVotes = static_cast<std::uint8_t>(K.NoVotes);
        R.Validated = K.Validated;
        R.Nuked = K.Nuked;
        VoteDecision D = VoteDecide(R, K.Yes, K.No);
        EXPECT_EQ(D.Validate, K.Validate) << K.YesVotes << "/" << K.Yes;
        EXPECT_EQ(D.Delete, K.Delete) << K.NoVotes << "/" << K.No;
    }
    // Unequal counts make a swapped NO and YES show up in the text.
    NuvRecord R = Applicant("SAM SPADE");
    R.NoVotes = 1;
    R.YesVotes = 5;
    EXPECT_EQ(VoteValidatedText(R),
              "SAM SPADE VALIDATED 1 NO 5 YES: WAITING FOR USER TO CALL BACK");
    // The extra blanks after DELETED bring it to the width of VALIDATED, so the counts line up in
    // the log.
    EXPECT_EQ(VoteDeletedText(R), "SAM SPADE DELETED   1 NO 5 YES: WAITING FOR USER TO CALL BACK");
}

TEST(VoteRules, ACaseWaitingForTheSysopTakesNoMoreVotes) {
    NuvRecord R = NuvNew();
    R.Name = "Ann";
    // The same record is votable first, which leaves Waiting as the sole cause of the refusal
    // below.
    EXPECT_TRUE(VoteMayQueue(R, "Kim", 1));
    EXPECT_FALSE(VoteIsWaiting(R));
    R.Waiting = NuvWait::VotedIn;
    EXPECT_TRUE(VoteIsWaiting(R));
    EXPECT_FALSE(VoteMayQueue(R, "Kim", 1));
    // A case closed or decided since is no longer waiting.
    R.Closed = true;
    // Waiting still holds VotedIn here; the Closed flag alone ends the wait.
    EXPECT_FALSE(VoteIsWaiting(R));
}

TEST(VoteRules, TheVoteLevel) {
    struct Row {
        // An empty value stands for a level the drop file does not give: it passes level 0 and
        // fails level 1.
        std::optional<std::int32_t> Caller;
        std::int32_t Level;
        bool Allowed;
    } Rows[] = {{std::nullopt, 0, true}, {5, 0, true},   {std::nullopt, 1, false},
                {19, 20, false},         {20, 20, true}, {255, 20, true}};
    for (const Row& R : Rows) {
        EXPECT_EQ(VoteLevelAllows(R.Caller, R.Level), R.Allowed) << R.Level;
    }
    EXPECT_EQ(VoteLevelRefusal(20), "\r\n\r\nVoting needs security level 20.\r\n");
}

TEST(VoteRules, TheSysopsLogLines) {
    NuvRecord R = NuvNew();
    R.Name = "Ann";
    R.YesVotes = 3;
    R.NoVotes = 1;
    R.Waiting = NuvWait::VotedIn;
    EXPECT_EQ(VoteWaitingText(R), "Ann voted in, waiting for the sysop: 1 NO 3 YES");
    R.Waiting = NuvWait::VotedOut;
    EXPECT_EQ(VoteWaitingText(R), "Ann voted out, waiting for the sysop: 1 NO 3 YES");
    // The flag picks the word, not Waiting, which still says VotedOut at this point.
    EXPECT_EQ(SysopDecisionText(R, true), "Ann VALIDATED by the sysop: 1 NO 3 YES");
    EXPECT_EQ(SysopDecisionText(R, false), "Ann DELETED   by the sysop: 1 NO 3 YES");
    // The line reports the counts from before the clearing, so it has to be built before VoteClear
    // resets them.
    EXPECT_EQ(SysopReopenedText(R), "Ann REOPENED by the sysop, votes cleared: 1 NO 3 YES");
    EXPECT_EQ(SysopClosedText(R), "Ann CLOSED by the sysop: 1 NO 3 YES");
}

} // namespace
