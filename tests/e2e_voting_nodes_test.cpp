// Eight nodes voting at once: eight door processes, eight callers each on his
// own pty, on the same applicants, round after round. Every vote, every voter
// and every comment must be in the records afterwards.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "tests/support/fixture.h"
#include "tests/support/pty_run.h"
#include "tests/support/temp_dir.h"
#include "tests/support/voting_nodes.h"

namespace {

// Builds one board with three applicants and sends it four rounds of eight overlapping calls. The
// voter number Round * Nodes + Node runs from 0 to 31, so no voter calls twice. A round starts
// only after the calls of the round before have been checked. The records are then read back and
// compared, applicant by applicant, with a tally worked out for the same 32 voters.
TEST(E2eVotingNodes, EightNodesAtOnceLoseNothing) {
    constexpr int Nodes = 8;
    constexpr int Rounds = 4;
    TempDir Dir;
    VotingBoard Board = VotingBoardCreate(Dir.Path(), 3, Nodes * Rounds);
    for (int Round = 0; Round < Rounds; ++Round) {
        std::vector<VotingNodeCall> Calls;
        for (int Node = 0; Node < Nodes; ++Node) {
            Calls.push_back(VotingNodeCallFor(Board, Node, Round * Nodes + Node));
        }
        VotingNodesRun(Board, Calls, QUORIX_BINARY, 30000);
        for (const VotingNodeCall& Call : Calls) {
            EXPECT_EQ(Call.ExitCode, 1) << Call.Voter;
            EXPECT_TRUE(Call.Finished) << Call.Voter << " stuck at step " << Call.Step;
        }
    }
    std::vector<NuvRecord> Records = FixtureReadApplicants(Board.Bbs);
    ASSERT_EQ(Records.size(), 3u);
    VotingTally Expected = VotingExpectedTally(Board, Nodes * Rounds);
    for (std::size_t A = 0; A < Records.size(); ++A) {
        SCOPED_TRACE(Records[A].Name);
        const NuvRecord& R = Records[A];
        EXPECT_EQ(R.YesVotes, Expected.Yes[A]);
        EXPECT_EQ(R.NoVotes, Expected.No[A]);
        EXPECT_EQ(R.AbstainVotes, Expected.Abstain[A]);
        // Voters and comments are stored from entry 1, so entry 0 is skipped. Free entries are
        // empty strings and are dropped; sorting takes out the arrival order, which depends on how
        // the processes interleave.
        std::vector<std::string> Voters(R.Voters.begin() + 1, R.Voters.end());
        Voters.erase(std::remove(Voters.begin(), Voters.end(), ""), Voters.end());
        std::sort(Voters.begin(), Voters.end());
        EXPECT_EQ(Voters, Expected.Voters);
        std::vector<std::string> Comments(R.Comments.begin() + 1, R.Comments.end());
        Comments.erase(std::remove(Comments.begin(), Comments.end(), ""), Comments.end());
        std::sort(Comments.begin(), Comments.end());
        EXPECT_EQ(Comments, Expected.Comments[A]);
        // The tally holds only if no case is decided on the way.
        EXPECT_FALSE(R.Closed || R.Nuked || R.Validated);
    }
    EXPECT_TRUE(FixtureLogMessages(Board.Bbs).empty());
}

} // namespace
