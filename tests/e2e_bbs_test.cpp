// quorix-bbs through the real binaries: the sample board called over TCP as
// a newcomer calls it. A new caller applies, three members - each on a node
// of his own, all connected at once - vote him in, and he calls back
// validated; the files are checked afterwards. Keys for the door are typed
// once the door in that caller's node directory waits for them.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <csignal>
#include <netinet/in.h>
#include <string>
#include <sys/socket.h>
#include <unistd.h>
#include <vector>

#include "platform/os/cp437.h"
#include "platform/os/files.h"
#include "tests/support/fixture.h"
#include "tests/support/pty_run.h"
#include "tests/support/temp_dir.h"

namespace {

constexpr int WaitMs = 15000;

const std::string Save = "\x1b[s";
const std::string Past = "\x1b[u\x1b[C";

struct Board {
    TempDir Dir;
    std::string Root = Dir / "BBS/";
    PtySession S;
    int Port = 0;
};

// A fresh sample board and quorix-bbs on it, on a port of the system's
// choosing.
bool StartBoard(Board& B, const std::vector<std::string>& Extra = {}) {
    PtyResult Made = PtyRunProgram(
        PtyCommand(QUORIX_SAMPLE_TOOL, {std::string(QUORIX_SOURCE_DIR) + "/sample", B.Root}));
    if (Made.ExitCode != 0) {
        return false;
    }
    std::vector<std::string> Args = {"--port",       "0",      "--name",
                                     "Harbor Light", "--door", QUORIX_BINARY};
    Args.insert(Args.end(), Extra.begin(), Extra.end());
    Args.push_back(B.Root);
    if (!PtyStart(B.S, PtyCommand(QUORIX_BBS_TOOL, Args)) ||
        !PtyWaitFor(B.S, "on telnet 127.0.0.1:", WaitMs)) {
        return false;
    }
    B.Port = std::stoi(B.S.Output.substr(B.S.Output.find("127.0.0.1:") + 10));
    return B.Port > 0;
}

struct Caller {
    int Line = -1;
    std::string NodeDir;
};

Caller Call(Board& B) {
    Caller C;
    int Fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in Address{};
    Address.sin_family = AF_INET;
    Address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    Address.sin_port = htons(static_cast<std::uint16_t>(B.Port));
    EXPECT_EQ(connect(Fd, reinterpret_cast<sockaddr*>(&Address), sizeof Address), 0);
    C.Line = PtyWatchFd(B.S, Fd);
    return C;
}

// Calls, gives Name at the board's prompt and learns his node.
Caller LogIn(Board& B, const std::string& Name) {
    Caller C = Call(B);
    EXPECT_TRUE(PtyWaitForOn(B.S, C.Line, "Your name: ", WaitMs));
    const std::string& Seen = B.S.Lines[static_cast<std::size_t>(C.Line)].Output;
    // The telnet options a board sends, first of all.
    EXPECT_EQ(Seen.substr(0, 6), "\xff\xfb\x01\xff\xfb\x03");
    std::size_t At = Seen.find("Harbor Light - node ");
    EXPECT_NE(At, std::string::npos) << Seen;
    if (At != std::string::npos) {
        C.NodeDir = B.Root + "NODE" + std::to_string(std::stoi(Seen.substr(At + 20))) + "/";
    }
    PtySendOn(B.S, C.Line, Name + "\r\n");
    return C;
}

// Before on the caller's screen, the door in his node waiting: Keys.
void At(Board& B, const Caller& C, const std::string& Before, const std::string& Keys) {
    ASSERT_TRUE(PtyWaitForOn(B.S, C.Line, Before, WaitMs)) << "never shown: " << Before;
    ASSERT_TRUE(PtyWaitInputWaitIn(B.S, C.NodeDir, WaitMs)) << "no wait after: " << Before;
    PtySendOn(B.S, C.Line, Keys);
}

void HungUp(Board& B, const Caller& C) {
    PtyWaitForOn(B.S, C.Line, "\x01 (the end of the line)", WaitMs);
    EXPECT_TRUE(B.S.Lines[static_cast<std::size_t>(C.Line)].Ended) << B.S.Output;
}

const std::string Pause = "Press a key";

// A vote on the applicant whose menu comes next, with a comment if given.
void Vote(Board& B, const Caller& C, char Letter, const std::string& Comment = "") {
    At(B, C, "Go on voting? ", "y");
    At(B, C, Pause, "x");
    At(B, C, "bstain \x1b[1;30m: \x1b[1;37m", std::string(1, Letter));
    At(B, C, "(y/N) \x1b[1;37m", Comment.empty() ? "n" : "y");
    if (!Comment.empty()) {
        At(B, C, "one line", Comment + "\r");
    }
    At(B, C, Pause, "x");
}

const std::vector<std::string> Answers = {"Dana",      "Galway, Ireland", "A friend",
                                          "Night Owl", "Read and write",  "Hello all."};

// The answer file the application writes from the sample's NUVINFO2.ANS.
std::string AnswerFile() {
    std::string Template =
        ReadFileBytes(std::string(QUORIX_SOURCE_DIR) + "/sample/SCREENS/NUVINFO2.ANS");
    std::vector<std::string> Fields = {"Dana Reed"};
    Fields.insert(Fields.end(), Answers.begin(), Answers.end());
    std::string Out;
    std::size_t K = 0;
    for (char Ch : Template) {
        if (Ch != '*') {
            Out += Ch;
        } else {
            Out += Save + (K < Fields.size() ? Fields[K] : "") + Past;
            ++K;
        }
    }
    return Out;
}

// A client that offers its terminal type: the board asks for it, and a
// Linux terminal's caller gets the door's code page 437 in UTF-8 through
// the board; a BBS terminal's caller gets the door's own bytes.
TEST(E2eBbs, AUtf8TerminalGetsTheDoorsScreensInUtf8) {
    Board B;
    ASSERT_TRUE(StartBoard(B));
    const std::string Intro =
        ReadFileBytes(std::string(QUORIX_SOURCE_DIR) + "/sample/DATA/NUVINTRO.ANS");
    struct Case {
        const char* Type;
        std::string Shown;
    };
    const Case Cases[] = {{"XTERM-256COLOR", Cp437ToUtf8(Intro)}, {"ANSI", Intro}};
    for (const Case& K : Cases) {
        SCOPED_TRACE(K.Type);
        Caller C = Call(B);
        ASSERT_TRUE(PtyWaitForOn(B.S, C.Line, "Your name: ", WaitMs));
        PtySendOn(B.S, C.Line, "\xff\xfb\x18");
        ASSERT_TRUE(PtyWaitForOn(B.S, C.Line, "\xff\xfa\x18\x01\xff\xf0", WaitMs));
        PtySendOn(B.S, C.Line,
                  std::string("\xff\xfa\x18\x00", 4) + K.Type + "\xff\xf0" + "Wren Halloway\r\n");
        ASSERT_TRUE(PtyWaitForOn(B.S, C.Line, K.Shown, WaitMs));
        const std::string& Seen = B.S.Lines[static_cast<std::size_t>(C.Line)].Output;
        // The greeting: echo, go-ahead, binary both ways, terminal type.
        EXPECT_EQ(Seen.substr(0, 15),
                  std::string("\xff\xfb\x01\xff\xfb\x03\xff\xfb\x00\xff\xfd\x00\xff\xfd\x18", 15));
        PtyCloseLine(B.S, C.Line);
    }
}

TEST(E2eBbs, ApplyThreeMembersVoteHimInHeCallsBackValidated) {
    Board B;
    ASSERT_TRUE(StartBoard(B));
    FixtureBbs Files = FixtureDefault(B.Root); // the sample's directories
    const std::size_t UsersBefore = FixtureReadUsers(Files).size();
    std::vector<HostIndexRecord> Index = FixtureReadIndex(Files);

    // A name the board does not know: a new user, who applies.
    Caller Dana = LogIn(B, "Dana Reed");
    const char* Labels[] = {"Your real first name",  "Where you call from", "How you found this",
                            "Other boards you call", "What you would like", "Anything else"};
    for (std::size_t I = 0; I < Answers.size(); ++I) {
        At(B, Dana, Labels[I], Answers[I] + "\r");
    }
    At(B, Dana, Pause, "x");
    At(B, Dana, Pause, "x");
    // /N ended with 0: the call goes on at the board, until he says goodbye.
    ASSERT_TRUE(PtyWaitForOn(B.S, Dana.Line, "see how the vote on you stands", WaitMs));
    ASSERT_TRUE(PtyWaitForOn(B.S, Dana.Line, "Your choice: ", WaitMs));
    PtySendOn(B.S, Dana.Line, "g");
    HungUp(B, Dana);
    const std::string& DanaSaw = B.S.Lines[static_cast<std::size_t>(Dana.Line)].Output;
    EXPECT_NE(DanaSaw.find("Welcome, Dana Reed: you are signed up as a new user."),
              std::string::npos);

    // The three members call at once, each on his own node, and vote in
    // turn; the others' doors wait at their first pause meanwhile.
    Caller Wren = LogIn(B, "Wren Halloway");
    Caller Tobias = LogIn(B, "tobias fenn"); // the board finds him whatever the case
    Caller Sysop = LogIn(B, "Sysop");
    EXPECT_NE(Wren.NodeDir, Tobias.NodeDir);
    EXPECT_NE(Tobias.NodeDir, Sysop.NodeDir);
    EXPECT_NE(Wren.NodeDir, Sysop.NodeDir);
    for (const Caller* C : {&Wren, &Tobias, &Sysop}) {
        ASSERT_TRUE(PtyWaitForOn(B.S, C->Line, Pause, WaitMs));
    }
    At(B, Wren, "", "x");
    Vote(B, Wren, 'a');      // Tess Marlowe
    Vote(B, Wren, 'y');      // Dana Reed
    At(B, Wren, Pause, "x"); // the results
    At(B, Wren, Pause, "x"); // the closing screen
    HungUp(B, Wren);         // /V ended with 1: the board hangs up
    At(B, Tobias, "", "x");
    Vote(B, Tobias, 'a'); // Nora Quill
    Vote(B, Tobias, 'a'); // Tess Marlowe
    Vote(B, Tobias, 'y');
    At(B, Tobias, Pause, "x"); // the results
    At(B, Tobias, Pause, "x"); // the closing screen
    HungUp(B, Tobias);
    At(B, Sysop, "", "x");
    Vote(B, Sysop, 'a'); // Nora Quill
    Vote(B, Sysop, 'a'); // Ben Ashgrove
    Vote(B, Sysop, 'a'); // Tess Marlowe
    Vote(B, Sysop, 'y', "Welcome, Dana.");
    At(B, Sysop, Pause, "x"); // the results
    At(B, Sysop, Pause, "x"); // the closing screen
    HungUp(B, Sysop);

    // He calls back and is told he is in; his case is finished.
    Caller Back = LogIn(B, "dana reed");
    ASSERT_TRUE(PtyWaitForOn(B.S, Back.Line, "voted you in", WaitMs));
    At(B, Back, Pause, "x");
    At(B, Back, Pause, "x");
    HungUp(B, Back);

    // The sysop deleted Rook Danvers: the door would find that record
    // first, so the board does not take the name again.
    Caller Rook = LogIn(B, "Rook Danvers");
    EXPECT_TRUE(PtyWaitForOn(B.S, Rook.Line, "belongs to a deleted user", WaitMs));
    HungUp(B, Rook);

    std::vector<HostUserRecord> Users = FixtureReadUsers(Files);
    ASSERT_EQ(Users.size(), UsersBefore + 1); // Dana, and nobody for Rook
    EXPECT_EQ(Users.back().Name, "Dana Reed");
    EXPECT_EQ(Users.back().SecurityLevel, 20); // profile A of the sample
    EXPECT_EQ(Users.back().Text8, "VALID");
    EXPECT_EQ(Users.back().StatusSet & HostStatusDeleted, 0);
    // His handle and his real name (the name he typed) added to USERS.IDX
    // as the host adds them, and as the sample's fixture added the others.
    for (HostIndexName Kind : {HostIndexName::Handle, HostIndexName::RealName}) {
        ASSERT_EQ(
            HostIndexAdd(Index, "Dana Reed", static_cast<std::uint32_t>(UsersBefore), Kind).Outcome,
            HostIndexOutcome::Added);
    }
    std::string IndexExpected;
    for (const HostIndexRecord& Entry : Index) {
        IndexExpected.append(reinterpret_cast<const char*>(Entry.Image.data()), HostIndexSize);
    }
    EXPECT_EQ(ReadFileBytes(Files.HostDataDir + "USERS.IDX"), IndexExpected);

    std::vector<NuvRecord> Records = FixtureReadApplicants(Files);
    ASSERT_EQ(Records.size(), 8u); // after the sample's seven
    const NuvRecord& R = Records[7];
    EXPECT_EQ(R.Name, "Dana Reed");
    EXPECT_EQ(R.InfoFileName, "Dana_Ree.USR");
    EXPECT_EQ(R.YesVotes, 3);
    EXPECT_EQ(R.NoVotes, 0);
    EXPECT_EQ(R.AbstainVotes, 0);
    EXPECT_EQ(R.Voters[1], "Wren Halloway");
    EXPECT_EQ(R.Voters[2], "Tobias Fenn");
    EXPECT_EQ(R.Voters[3], "Sysop");
    EXPECT_EQ(R.Comments[1], "\x1b[1;37;40mSysop\x1b[0;37;40m (Y): Welcome, Dana.");
    EXPECT_TRUE(R.Validated);
    EXPECT_FALSE(R.Nuked);
    EXPECT_TRUE(R.Closed);
    EXPECT_EQ(ReadFileBytes(B.Root + "KEEP/Dana_Ree.USR"), AnswerFile());
    EXPECT_FALSE(FileIsRegular(B.Root + "DATA/Dana_Ree.USR"));

    std::vector<std::string> DanaLog;
    for (const std::string& Message : FixtureLogMessages(Files)) {
        if (Message.find("Dana Reed") != std::string::npos) {
            DanaLog.push_back(Message);
        }
    }
    EXPECT_EQ(DanaLog, (std::vector<std::string>{
                           "Dana Reed APPLIED",
                           "Dana Reed VALIDATED 0 NO 3 YES: WAITING FOR USER TO CALL BACK",
                           "Dana Reed CALLED BACK he is validated"}));
    EXPECT_FALSE(FileIsRegular(B.Root + "DATA/INUSE.FLG"));

    kill(B.S.Pid, SIGINT);
    EXPECT_EQ(PtyFinish(B.S, WaitMs).ExitCode, 0);
}

TEST(E2eBbs, BusyNodesAndACleanStop) {
    Board B;
    ASSERT_TRUE(StartBoard(B, {"--nodes", "2"}));
    FixtureBbs Files = FixtureDefault(B.Root);
    Caller Wren = LogIn(B, "Wren Halloway");
    ASSERT_TRUE(PtyWaitForOn(B.S, Wren.Line, Pause, WaitMs));
    ASSERT_TRUE(PtyWaitInputWaitIn(B.S, Wren.NodeDir, WaitMs));
    Caller Naming = Call(B);
    ASSERT_TRUE(PtyWaitForOn(B.S, Naming.Line, "Your name: ", WaitMs));
    Caller Third = Call(B);
    EXPECT_TRUE(PtyWaitForOn(B.S, Third.Line, "All 2 nodes of this board are busy.", WaitMs));
    HungUp(B, Third);

    // Ctrl-C: both calls are hung up, the door's as a carrier loss.
    kill(B.S.Pid, SIGINT);
    EXPECT_TRUE(PtyWaitForOn(B.S, Wren.Line, "The board is going down now. Goodbye!", WaitMs));
    HungUp(B, Wren);
    HungUp(B, Naming);
    PtyResult R = PtyFinish(B.S, WaitMs);
    EXPECT_EQ(R.ExitCode, 0);
    EXPECT_NE(R.Output.find("quorix-bbs: stopping; hanging up 2 calls"), std::string::npos);
    EXPECT_NE(R.Output.find("quorix-bbs: stopped"), std::string::npos);
    std::vector<std::string> Log = FixtureLogMessages(Files);
    ASSERT_FALSE(Log.empty());
    EXPECT_EQ(Log.back(), "Wren Halloway DROPPED CARRIER");
    EXPECT_FALSE(FileIsRegular(B.Root + "DATA/INUSE.FLG"));
}

} // namespace
