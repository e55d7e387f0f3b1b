/*
 * Builds a board whose votes follow from member and applicant numbers alone, plays the callers of
 * several nodes against it, and works out the records that should result. VotingBoardCreate comes
 * first, since each call writes its node directory under that board. The calls then go to
 * VotingNodesRun, which serves them in turn from one thread. The scripts and VotingExpectedTally
 * share LetterOf and Comments, so what is typed and what is expected cannot drift apart.
 */
#include "tests/support/voting_nodes.h"

#include <algorithm>
#include <chrono>
#include <filesystem>

#include "tests/support/temp_dir.h"

namespace {

const std::string Save = "\x1b[s";
// The pause prompt of FixtureMarkerPrompts.
const std::string Pause = "[P]";
const std::string CommentPrompt = "\x1b[0;37;40m:\x1b[1;37;40m";

char LetterOf(int V, int A) {
    // Member 4 on applicant 1 gives (4 + 1) % 3 = 2, the letter A. One member's letters rotate
    // from applicant to applicant.
    return "YNA"[(V + A) % 3];
}

bool Comments(int Applicants, int V, int A) {
    // V / Applicants counts the earlier members who commented on the same applicant. With 3
    // applicants, member 28 is the tenth on applicant 1 (28 / 3 = 9), and member 31 stays silent
    // (31 / 3 = 10). Applicants must not be 0.
    return V % Applicants == A && V / Applicants < 10;
}

std::string NodeDir(const VotingBoard& Board, int Node) {
    // Node counts from 0 but the directories from 1: node 0 has NODE1/. Root is joined without a
    // separator, so it must end in "/".
    return Board.Bbs.Root + "NODE" + std::to_string(Node + 1) + "/";
}

} // namespace

std::string VotingMemberName(int V) {
    std::string N = std::to_string(V);
    // Pads to three digits, so 7 becomes "Member 007" and names sort in number order up to 999.
    // The size test keeps the unsigned subtraction from wrapping for longer numbers.
    return "Member " + std::string(N.size() < 3 ? 3 - N.size() : 0, '0') + N;
}

std::string VotingCommentText(int V) {
    return "Comment of member " + std::to_string(V);
}

VotingBoard VotingBoardCreate(const std::string& Root, int Applicants, int Members) {
    VotingBoard Board;
    Board.Applicants = Applicants;
    FixtureBbs& B = Board.Bbs;
    B = FixtureDefault(Root);
    B.ConfigLines[6] = "255";
    B.ConfigLines[7] = "255";
    FixtureMarkerPrompts(B);
    // This prompt and the "Vote" and "Say" texts below are what VotingNodeCallFor waits for.
    // Change them together, or the calls stand still until the timeout.
    B.ContinuePrompt = "More? ";
    B.Screens["NUVMENU.ANS"] = "Next $\r\n";
    B.Screens["NUVVOTE.ANS"] = "] !@#\r\nVote &\r\nSay *\r\n";
    B.DataFiles = {{"NUVINTRO.ANS", "Intro\r\n"}, {"NUVFINAL.ANS", "Bye\r\n"}};
    for (int V = 0; V < Members; ++V) {
        B.Users.push_back({.Name = VotingMemberName(V), .SecurityLevel = 50, .SecondLevel = 50});
    }
    for (int A = 0; A < Applicants; ++A) {
        std::string Name = "Applicant " + std::to_string(A + 1);
        B.Users.push_back({.Name = Name});
        NuvRecord R = FixtureApplicant(Name);
        B.Applicants.push_back(R);
        B.DataFiles[R.InfoFileName] = "Answers of " + Name + "\r\n";
    }
    FixtureWrite(B);
    return Board;
}

VotingNodeCall VotingNodeCallOf(const VotingBoard& Board, int Node, const std::string& Mode,
                                const std::string& Name, std::vector<VotingNodeStep> Steps) {
    VotingNodeCall Call;
    Call.Node = Node;
    Call.Mode = Mode;
    Call.Voter = Name;
    Call.Steps = std::move(Steps);
    Call.S = std::make_unique<PtySession>();
    Call.Line = PtyOpenLine(*Call.S);
    std::string Dir = NodeDir(Board, Node);
    std::filesystem::create_directories(Dir);
    // A copy, so that only this node's configuration names its directory and the shared board
    // stays as it was.
    std::vector<std::string> Config = Board.Bbs.ConfigLines;
    Config[5] = Dir;
    WriteFileBytes(Dir + "QUORIX.CFG", FixtureCrLf(Config));
    WriteFileBytes(Dir + "CHAIN.TXT", FixtureCrLf(FixtureChainLines(Name, Node + 2, 2400, 1)));
    return Call;
}

VotingNodeCall VotingNodeCallFor(const VotingBoard& Board, int Node, int V) {
    VotingNodeCall Call = VotingNodeCallOf(Board, Node, "/V", VotingMemberName(V), {});
    // The steps must follow the door's screens in exact order, as one that never matches blocks
    // all after it. With 3 applicants, member 4 has 1 + 3 * 5 + 2 = 18 steps and one more for his
    // comment on applicant 1.
    Call.Steps.push_back({Pause, "x"});
    for (int A = 0; A < Board.Applicants; ++A) {
        bool Comment = Comments(Board.Applicants, V, A);
        Call.Steps.push_back({"More? ", "y"});
        Call.Steps.push_back({Pause, "x"});
        Call.Steps.push_back({"Vote " + Save, std::string(1, LetterOf(V, A))});
        Call.Steps.push_back({"Say " + Save, Comment ? "y" : "n"});
        if (Comment) {
            Call.Steps.push_back({CommentPrompt, VotingCommentText(V) + "\r"});
        }
        Call.Steps.push_back({Pause, "x"});
    }
    // The results, then the closing screen.
    Call.Steps.push_back({Pause, "x"});
    Call.Steps.push_back({Pause, "x"});
    return Call;
}

void VotingNodesRun(const VotingBoard& Board, std::vector<VotingNodeCall>& Calls,
                    const std::string& Program, int TimeoutMs,
                    const std::vector<std::pair<std::string, std::string>>& Env) {
    // Every door is started before any is answered, so that their calls overlap.
    for (VotingNodeCall& Call : Calls) {
        PtyRun Run = PtyCommand(Program, {Call.Mode}, NodeDir(Board, Call.Node));
        Run.Env = Env;
        Run.Env.push_back({"QUORIX_COM1", Call.S->Lines[Call.Line].SlavePath});
        if (!PtyStart(*Call.S, Run)) {
            // A call that could not start counts as finished, so the loop passes over it; its
            // ExitCode stays -1.
            Call.Finished = true;
        }
    }
    auto Deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(TimeoutMs);
    bool Busy = true;
    while (Busy && std::chrono::steady_clock::now() < Deadline) {
        // Set again by any call not finished at the start of its turn, so the loop ends after a
        // pass that finds none.
        Busy = false;
        for (VotingNodeCall& Call : Calls) {
            if (Call.Finished) {
                continue;
            }
            Busy = true;
            // Only a call with its whole script typed gets its exit code collected. One still
            // answering at the deadline keeps Finished false and ExitCode -1.
            if (Call.Step == Call.Steps.size()) {
                Call.ExitCode = PtyFinish(*Call.S, 5000).ExitCode;
                Call.Finished = true;
                continue;
            }
            const VotingNodeStep& Step = Call.Steps[Call.Step];
            // Shown remembers across passes that the text has appeared, so a door slow to ask for
            // input is not searched for the same text again. The small limits here and below let
            // the other nodes have their turn.
            if (!Call.Shown) {
                Call.Shown = PtyWaitForOn(*Call.S, Call.Line, Step.Before, 2);
            }
            // Keys go out only when the text has been seen and the door waits for input; then the
            // next step starts with Shown cleared.
            if (Call.Shown && PtyWaitInputWait(*Call.S, 20)) {
                PtySendOn(*Call.S, Call.Line, Step.Keys);
                ++Call.Step;
                Call.Shown = false;
            }
        }
    }
}

VotingTally VotingExpectedTally(const VotingBoard& Board, int Members) {
    VotingTally T;
    const std::string Bright = "\x1b[1;37;40m";
    T.Yes.assign(static_cast<std::size_t>(Board.Applicants), 0);
    T.No = T.Yes;
    T.Abstain = T.Yes;
    T.Comments.resize(static_cast<std::size_t>(Board.Applicants));
    for (int V = 0; V < Members; ++V) {
        T.Voters.push_back(VotingMemberName(V));
        for (int A = 0; A < Board.Applicants; ++A) {
            char L = LetterOf(V, A);
            auto I = static_cast<std::size_t>(A);
            // The nested choice yields the counter itself, so a single increment serves all three:
            // member 4 on applicant 1 adds to Abstain[1].
            ++(L == 'Y' ? T.Yes[I] : L == 'N' ? T.No[I] : T.Abstain[I]);
            if (Comments(Board.Applicants, V, A)) {
                // The comment as stored, colour codes and vote letter included; a change in the
                // door's format must be made here too.
                T.Comments[I].push_back(Bright + VotingMemberName(V) + "\x1b[0;37;40m (" + L +
                                        "): " + VotingCommentText(V));
            }
        }
    }
    // Nodes finish in no fixed order, so records can only be compared with this tally after
    // sorting them the same way.
    std::sort(T.Voters.begin(), T.Voters.end());
    for (auto& C : T.Comments) {
        std::sort(C.begin(), C.end());
    }
    return T;
}
