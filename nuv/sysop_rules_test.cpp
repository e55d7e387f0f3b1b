/*
 * Checks the sysop rules on records built in memory, with no board or files. The tests cover the
 * command words, the search by name with its explanations, and which command each state of a case
 * accepts. Texts are compared in full, so a change of wording in the rules must be made here too.
 */
#include "nuv/sysop_rules.h"

#include <gtest/gtest.h>

namespace {

// Starts from NuvNew, so a test sets just the fields it is about.
NuvRecord Case(const std::string& Name) {
    NuvRecord R = NuvNew();
    R.Name = Name;
    return R;
}

TEST(SysopRules, TheCommandWords) {
    EXPECT_EQ(SysopCommandOf("--validate"), SysopCommand::Validate);
    EXPECT_EQ(SysopCommandOf("--vote-out"), SysopCommand::VoteOut);
    EXPECT_EQ(SysopCommandOf("--reopen"), SysopCommand::Reopen);
    EXPECT_EQ(SysopCommandOf("--close"), SysopCommand::Close);
    // Near misses in letter case, dashes and underscore, and the empty word, must all give no
    // command.
    for (const char* Other : {"--check", "--Validate", "-validate", "/V", "--vote_out", ""}) {
        EXPECT_EQ(SysopCommandOf(Other), std::nullopt) << Other;
    }
}

TEST(SysopRules, TheNameIsOneCaseNotClosed) {
    NuvRecord Closed = Case("Ann Archer");
    Closed.Closed = true;
    // 36 characters, the longest name the search compares; the row that appends "and more" must
    // still find it.
    const std::string Long(36, 'L');
    // The order matters, as the rows expect positions counted from 1: the closed Ann is 1, the
    // open one 2, and the two Cy Coles 5 and 6.
    const std::vector<NuvRecord> Records = {
        Closed,          Case("Ann Archer"), Case("Bob Baker"), Case("BOB BAKER"),
        Case("Cy Cole"), Case("Cy Cole"),    Case(Long)};
    struct Row {
        std::string Name;
        std::uint32_t Number;
        std::string Why;
    } Rows[] = {
        {"Ann Archer", 2, ""}, // the closed one before it does not count
        {"Bob Baker", 3, ""},
        {"BOB BAKER", 4, ""},
        {Long + "and more", 7, ""}, // cut as the NUV file cuts it
        {"bob baker", 0,
         "no case named \"bob baker\" is in the NUV file (letter case counts: Bob Baker, BOB "
         "BAKER)"},
        {"Dee Dunn", 0, "no case named \"Dee Dunn\" is in the NUV file"},
        {"", 0, "no case named \"\" is in the NUV file"},
        {"Cy Cole", 0,
         "2 cases named \"Cy Cole\" (records 5 and 6): nothing done; quorix-nuv shows them"},
    };
    for (const Row& R : Rows) {
        const SysopFound Found = SysopFindCase(Records, R.Name);
        EXPECT_EQ(Found.Number, R.Number) << R.Name;
        EXPECT_EQ(Found.Why, R.Why) << R.Name;
    }
}

TEST(SysopRules, WhichCommandFitsWhichCase) {
    NuvRecord Open = Case("Ann");
    NuvRecord Waiting = Case("Ann");
    Waiting.Waiting = NuvWait::VotedOut;
    // Two YES votes and no voter names: 2 is more than 0 voters times 1 vote, so the counts are
    // not plausible and a reopen is allowed.
    NuvRecord Stuffed = Case("Ann");
    Stuffed.YesVotes = 2;
    NuvRecord Validated = Case("Ann");
    Validated.Validated = true;
    NuvRecord Nuked = Case("Ann");
    Nuked.Nuked = true;
    const std::string NotAside =
        ", not set aside (waiting for the sysop, or more votes than voters)";
    // Record refers to the locals above, which outlive the table. The three texts are the expected
    // refusals, with "" where the command may act.
    struct Row {
        const char* What;
        const NuvRecord& Record;
        std::string Validate, Reopen, Close;
    } Rows[] = {
        {"open", Open, "", "Ann is open" + NotAside, ""},
        {"waiting", Waiting, "", "", ""},
        {"more votes than voters", Stuffed, "", "", ""},
        {"validated", Validated, "Ann is validated, waiting for his callback already",
         "Ann is validated, waiting for his callback" + NotAside, ""},
        {"voted out", Nuked, "Ann is voted out, waiting for his callback already",
         "Ann is voted out, waiting for his callback" + NotAside, ""},
    };
    for (const Row& R : Rows) {
        EXPECT_EQ(SysopRefusal(SysopCommand::Validate, R.Record, 1), R.Validate) << R.What;
        // Checked against the Validate column, because both decisions are refused on the same
        // grounds and in the same words.
        EXPECT_EQ(SysopRefusal(SysopCommand::VoteOut, R.Record, 1), R.Validate) << R.What;
        EXPECT_EQ(SysopRefusal(SysopCommand::Reopen, R.Record, 1), R.Reopen) << R.What;
        EXPECT_EQ(SysopRefusal(SysopCommand::Close, R.Record, 1), R.Close) << R.What;
    }
}

} // namespace
