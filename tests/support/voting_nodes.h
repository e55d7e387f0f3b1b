#pragma once
// Several nodes voting at once on one board, for the multi-node test and the
// voting benchmark: a fixture BBS with open applicants and members, a node
// directory per node (its own QUORIX.CFG and CHAIN.TXT, the board's files
// shared), and a driver that runs one scripted voting call per node at the
// same time, each caller on his own pty.
//
// Member v votes on applicant a with letter "YNA"[(v + a) % 3] and comments
// on applicant v % Applicants while that applicant has fewer than ten
// comments, so every vote, voter and comment can be accounted for.
#include <memory>
#include <string>
#include <vector>

#include "tests/support/fixture.h"
#include "tests/support/pty_run.h"

struct VotingBoard {
    FixtureBbs Bbs;
    int Applicants = 0;
};

// Thresholds 255 and 255: the votes decide nothing.
VotingBoard VotingBoardCreate(const std::string& Root, int Applicants, int Members);
// The name of member V (from 0).
std::string VotingMemberName(int V);
// What member V types as his comment.
std::string VotingCommentText(int V);

struct VotingNodeStep {
    std::string Before; // shown to the caller before the wait
    std::string Keys;   // typed once the door waits
};

struct VotingNodeCall {
    int Node = 0;
    std::string Mode = "/V";
    std::string Voter;
    std::unique_ptr<PtySession> S;
    int Line = -1;
    std::vector<VotingNodeStep> Steps;
    std::size_t Step = 0;
    bool Shown = false;
    bool Finished = false;
    int ExitCode = -1;
};

// A voting call of member V on node Node (from 0): its node directory
// written, its script made; not started.
VotingNodeCall VotingNodeCallFor(const VotingBoard& Board, int Node, int V);
// A call of another mode on node Node: the caller Name on his own pty,
// answering Steps in turn.
VotingNodeCall VotingNodeCallOf(const VotingBoard& Board, int Node, const std::string& Mode,
                                const std::string& Name, std::vector<VotingNodeStep> Steps);
// An application (/N) of Name.
inline VotingNodeCall VotingNodeApplication(const VotingBoard& Board, int Node,
                                            const std::string& Name,
                                            std::vector<VotingNodeStep> Steps) {
    return VotingNodeCallOf(Board, Node, "/N", Name, std::move(Steps));
}
// Starts every call at once (Program with the call's mode in its node
// directory) and
// answers each as its door asks, until all have ended or TimeoutMs is over.
// Env is added to each door's environment.
void VotingNodesRun(const VotingBoard& Board, std::vector<VotingNodeCall>& Calls,
                    const std::string& Program, int TimeoutMs,
                    const std::vector<std::pair<std::string, std::string>>& Env = {});

// What the records must hold after members 0 to Members - 1 have voted:
// the counters of each applicant, the sorted voter names (the same for
// all) and each applicant's sorted stored comments.
struct VotingTally {
    std::vector<int> Yes, No, Abstain;
    std::vector<std::string> Voters;
    std::vector<std::vector<std::string>> Comments;
};
VotingTally VotingExpectedTally(const VotingBoard& Board, int Members);
