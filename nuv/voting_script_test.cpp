#include <algorithm>
#include <cstdlib>
#include <functional>
#include <gtest/gtest.h>
#include <string>
#include <unistd.h>

#include "call/ending.h"
#include "platform/fake/fakes.h"
#include "platform/fake/script_run.h"
#include "platform/os/exit_chain.h"
#include "shell/entry.h"
#include "store/nuv_record.h"
#include "tests/support/fixture.h"
#include "tests/support/temp_dir.h"

namespace {

const std::string Save = "\x1b[s";
const std::string Past = "\x1b[u\x1b[C";
const std::string Pause = "\r\n\r\n[more]";

std::string Menu(const std::string& Name) {
    return "Next: " + Name + "\r\nGo on? ";
}

// The vote screen "]: & *" up to its vote key.
const std::string VoteOnAnn = Save + "Ann Archer\x1b[10D" + Past + ": " + Save;

// The comment prompt (prompt line 4) before the voter types.
const std::string Comment = "\x1b[2B\x1b[80D\r\n"
                            "\x1b[1;36;40mYour comment:\x1b[0;37;40m\r\n"
                            "\x1b[0;37;40m:\x1b[1;37;40m";

// What every call on this board sees before the first vote screen.
const std::string UpToVoteOnAnn =
    "New user voting\r\n" + Pause + Menu("Ann Archer") + "Ann's answers\r\n" + Pause + VoteOnAnn;

std::vector<ScriptStep> Join(std::vector<ScriptStep> A, const std::vector<ScriptStep>& B) {
    A.insert(A.end(), B.begin(), B.end());
    return A;
}

// One scripted call run in this process, as ScriptRun runs it in a child:
// the entry returns the call's exit code. The current directory and the
// exit chain are put back afterwards.
ScriptOutcome ScriptRunHere(ScriptCall Call, std::vector<ScriptStep> Steps,
                            const std::function<int()>& Workflow) {
    char* Here = getcwd(nullptr, 0);
    const std::string Saved = Here;
    std::free(Here);
    const ExitProcedure SavedExit = ExitProc;
    ExitProc = nullptr;
    FakeConsoleText.clear();
    ScriptStart(Call, std::move(Steps));
    ScriptOutcome Outcome;
    Outcome.ExitCode = Workflow();
    Outcome.Console = FakeConsoleText;
    Outcome.Line = ScriptLineBytes();
    Outcome.StepsLeft = ScriptStepsLeft();
    ExitProc = SavedExit;
    EXPECT_EQ(chdir(Saved.c_str()), 0);
    return Outcome;
}

// A small board: two applicants waiting, each with a one-line answer file,
// and screens that hold only the markers a call needs.
class VotingScript : public ::testing::Test {
  protected:
    void SetUp() override {
        Bbs = FixtureDefault(Dir.Path());
        Bbs.Users.push_back({.Name = "Jane Doe", .SecurityLevel = 50});
        for (const char* Name : {"Ann Archer", "Bob Baker"}) {
            Bbs.Users.push_back({.Name = Name, .SecurityLevel = 10});
            NuvRecord R = FixtureApplicant(Name);
            // Bytes no vote touches: the reserved pair, and stale text past
            // the first comment's length.
            R.Image[37] = 0xA5;
            R.Image[38] = 0x5A;
            std::fill(R.Image.begin() + 74, R.Image.begin() + 74 + NuvCommentMax, 'z');
            Bbs.Applicants.push_back(R);
        }
        Bbs.DataFiles["Ann_Arch.USR"] = "Ann's answers\r\n";
        Bbs.DataFiles["Bob_Bake.USR"] = "Bob's answers\r\n";
        Bbs.Screens["NUVMENU.ANS"] = "Next: $\r\n";
        Bbs.Screens["NUVVOTE.ANS"] = "]: & *\r\n";
        Bbs.PausePrompt = "[more]";
        Bbs.ContinuePrompt = "Go on? ";
    }
    void Write() {
        FixtureWrite(Bbs);
        NuvBefore = Nuv();
    }
    void CallRemotely() { Bbs.ChainLines = FixtureChainLines("Jane Doe", 2, 2400, 1); }
    // quorix /V in the board's directory, where QUORIX.CFG is read from:
    // in this process, or (for a call that the script's end stops) forked.
    enum class Where { Here, Forked };
    ScriptOutcome Vote(ScriptCall Call, std::vector<ScriptStep> Steps, Where In = Where::Here) {
        auto Door = [this] {
            if (chdir(Bbs.Root.c_str()) != 0) {
                return 90;
            }
            char Program[] = "quorix";
            char Mode[] = "/V";
            char* Argv[] = {Program, Mode, nullptr};
            return QuorixMain(2, Argv);
        };
        return In == Where::Here ? ScriptRunHere(Call, std::move(Steps), Door)
                                 : ScriptRun(Call, std::move(Steps), Door);
    }
    std::string Nuv() const { return ReadFileBytes(Bbs.DataDir + NuvFileName); }
    std::string Log() const {
        std::string Path = Bbs.DataDir + "QUORIX.LOG";
        return PathExists(Path) ? ReadFileBytes(Path) : "";
    }

    TempDir Dir;
    FixtureBbs Bbs;
    std::string NuvBefore;
};

TEST_F(VotingScript, RemoteCallerVotesAndCommentsThenDeclines) {
    CallRemotely();
    Write();
    // Pause; menu ("x" is no answer); pause; vote, comment question (again an
    // "x" first); the comment; pause; "n" at the second menu; the last pause.
    ScriptOutcome O = Vote(ScriptCall::Remote, ScriptLineKeys(" xy yxYGood |14one\r n "));

    EXPECT_EQ(O.Line, UpToVoteOnAnn + "Y" + Past + " " + Save + "Y" + Comment + "Good |14one" +
                          Past + "\r\n" + Pause + Menu("Bob Baker") + "Thank you for voting\r\n" +
                          std::string(CreditFirstHalf) + std::string(CreditSecondHalf) + Pause);
    EXPECT_EQ(O.ExitCode, 1);
    EXPECT_EQ(O.StepsLeft, 0u);

    // Ann holds the vote, the comment with its pipe code expanded and the
    // voter; every other byte of the file is as it was.
    NuvRecord Ann = NuvDecode(reinterpret_cast<const std::uint8_t*>(NuvBefore.data()));
    Ann.YesVotes = 1;
    Ann.Comments[1] = "\x1b[1;37;40mJane Doe\x1b[0;37;40m (Y): Good \x1b[1;33;40mone";
    Ann.Voters[1] = "Jane Doe";
    NuvEncode(Ann);
    std::string Expected(reinterpret_cast<const char*>(Ann.Image.data()), NuvRecordSize);
    EXPECT_EQ(Nuv(), Expected + NuvBefore.substr(NuvRecordSize));
    EXPECT_EQ(Log(), "");
    EXPECT_FALSE(PathExists(Bbs.DataDir + "INUSE.FLG"));
}

TEST_F(VotingScript, LocalCallEndingAtTheVoteKeyStoresNothing) {
    Write();
    // A key on the line reaches no local call: the "n" is lost, not taken
    // for the menu's answer.
    // The script's end stops the program: this call runs forked.
    ScriptOutcome O =
        Vote(ScriptCall::Local,
             Join(Join(ScriptLocalKeys(" "), ScriptLineKeys("n")), ScriptLocalKeys("y ")),
             Where::Forked);

    EXPECT_EQ(O.ExitCode, ScriptEndedExitCode);
    EXPECT_EQ(O.StepsLeft, 0u);
    EXPECT_EQ(O.Line, "");
    // The standard cursor, then the vote screen up to its vote key.
    EXPECT_TRUE(O.Console.ends_with("\x1b[?25h\x1b[3 q" + VoteOnAnn)) << O.Console;
    EXPECT_EQ(Nuv(), NuvBefore);
}

TEST_F(VotingScript, CarrierLostBeforeTheVoteIsStored) {
    CallRemotely();
    Write();
    // The vote is given; the caller hangs up while typing his comment.
    std::vector<ScriptStep> Steps = ScriptLineKeys(" y yyGo");
    Steps.push_back(ScriptDropCarrier());
    ScriptOutcome O = Vote(ScriptCall::Remote, Steps);

    EXPECT_EQ(O.Line, UpToVoteOnAnn + "Y" + Past + " " + Save + "Y" + Comment + "Go");
    EXPECT_EQ(O.ExitCode, 1);
    EXPECT_EQ(O.StepsLeft, 0u);
    EXPECT_NE(O.Console.find("Carrier Lost\r\n"), std::string::npos) << O.Console;
    EXPECT_EQ(Log(), "03/07/1996 09:05 Jane Doe DROPPED CARRIER\r\n");
    EXPECT_EQ(Nuv(), NuvBefore);
}

} // namespace
