// The README's script for ENiGMA½ (quorix-enigma DROPFILE MODE [PORT]) run as
// printed, its two places set to the test's board and door, beside the
// README's QUORIX.INI naming the test's ENiGMA½ directory, as ENiGMA½ runs
// it, one QUORIX.CFG for every node: /N on a socket door, /V and /N on
// standard I/O, /M from the event scheduler; and the check between calls. Each run's door32.sys is
// written before it and removed after it, as ENiGMA½ does.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "tests/support/door_session.h"
#include "tests/support/enigma_board.h"
#include "tests/support/run_detached.h"
#include "tests/support/tcp_pair.h"

namespace {

namespace fs = std::filesystem;

constexpr int WaitMs = 15000;

const std::string Save = "\x1b[s";
const std::string Pause = "\r\n\r\n[Press any key]";
const std::string More = "Go on voting? (Y/n) ";

// Replaces the one line Line of Text by With.
void SetLine(std::string& Text, const std::string& Line, const std::string& With) {
    const std::string Lines = "\n" + Text;
    const std::size_t At = Lines.find("\n" + Line + "\n");
    ASSERT_NE(At, std::string::npos) << "no line " << Line << " in:\n" << Text;
    ASSERT_EQ(Lines.find("\n" + Line + "\n", At + 1), std::string::npos) << Line << " twice";
    Text.replace(At, Line.size(), With);
}

// The README's block that begins with Start (its fence and first line).
std::string ReadmeBlock(const std::string& Start) {
    const std::string Readme = ReadFileBytes(std::string(QUORIX_SOURCE_DIR) + "/README.md");
    const std::size_t At = Readme.find(Start);
    EXPECT_NE(At, std::string::npos) << "the README has no block " << Start;
    if (At == std::string::npos) {
        return "";
    }
    const std::size_t From = Readme.find('\n', At) + 1;
    return Readme.substr(From, Readme.find("\n```\n", From) + 1 - From);
}

// The script, with the places of this board.
std::string ReadmeScript(const std::string& Board) {
    std::string Script =
        ReadmeBlock("```sh\n#!/bin/sh\n# /bbs/quorix/quorix-enigma DROPFILE MODE [PORT]\n");
    SetLine(Script, "board=/bbs/quorix", "board=" + Board);
    SetLine(Script, "door=/usr/local/bin/quorix", std::string("door=") + QUORIX_BINARY);
    return Script;
}

// QUORIX.INI, with this board's ENiGMA½ directory.
std::string ReadmeSettings(const std::string& Enigma) {
    std::string Ini = ReadmeBlock("```ini\nhost = enigma:/bbs/enigma-bbs/db\n");
    SetLine(Ini, "host = enigma:/bbs/enigma-bbs/db", "host = enigma:" + Enigma + "/db");
    return Ini;
}

// The board as the README sets it up: its QUORIX.CFG in Root/quorix, line 6
// node 1's drop-file directory; ENiGMA½ in Root/enigma (db/, drop/nodeN/);
// one member voting and two newcomers.
struct Recipe {
    DoorSession D;
    std::string Board, Enigma, Script;
    FixtureBbs& B = D.Bbs;

    Recipe() {
        Board = B.Root + "quorix";
        Enigma = B.Root + "enigma";
        B.DropDir = Enigma + "/drop/node1/";
        B.ConfigLines[5] = B.DropDir;
        B.ConfigLines[6] = "1";
        B.ConfigLines[7] = "1";
        B.ChainLines.clear();
        FixtureMarkerPrompts(B);
        B.EnigmaUsers = std::vector<EnigmaFixtureUser>{
            {"sysop", 2, {"sysops", "users"}},
            {"Wren Hall", 2, {"users"}},
            {"Newt Bright", 2, {"newusers"}},
            {"Ola Fern", 2, {"newusers"}},
        };
        B.Screens["NUVMENU.ANS"] = "Next $\r\n";
        B.Screens["NUVVOTE.ANS"] = "] !@#\r\nVote &\r\nSay *\r\n";
        B.Screens["NUVcheck.ANS"] = "] !@\r\n";
        B.Screens["NUVINFO1.ANS"] = "Name: *\r\nCity: *\r\n";
        B.Screens["NUVINFO2.ANS"] = "N=* C=*";
        B.DataFiles = {{"NUVINTRO.ANS", "Intro\r\n"}, {"NUVFINAL.ANS", "Bye\r\n"}};
        FixtureWrite(B);
        fs::create_directories(Board);
        fs::rename(B.Root + "QUORIX.CFG", Board + "/QUORIX.CFG");
        Script = Board + "/quorix-enigma";
        WriteFileBytes(Script, ReadmeScript(Board));
        WriteFileBytes(Board + "/QUORIX.INI", ReadmeSettings(Enigma));
        ::chmod(Script.c_str(), 0755);
    }

    // ENiGMA½'s door32.sys for Name's call on Node: telnet, no handle; its
    // path, {dropFilePath}.
    std::string Door32For(const std::string& Name, int Node) {
        const std::string Dir = Enigma + "/drop/node" + std::to_string(Node) + "/";
        fs::create_directories(Dir);
        WriteFileBytes(Dir + "door32.sys",
                       FixtureCrLf({"2", "-1", "38400", "ENiGMA 0.5.0", "3", Name, Name, "10", "60",
                                    "1", std::to_string(Node)}));
        return Dir + "door32.sys";
    }

    PtyRun Run(std::vector<std::string> Args) const {
        Args.insert(Args.begin(), Script);
        return PtyCommand("/bin/sh", Args, B.Root);
    }
    std::string Database() const { return FixtureEnigmaDatabase(B); }
};

// The typing of an application, on whichever line the caller is.
void Apply(DoorSession& D, const std::string& Dir) {
    auto At = [&](const std::string& Before, const std::string& Keys) {
        const bool Shown = D.Caller >= 0 ? PtyWaitForOn(D.S, D.Caller, Before, WaitMs)
                                         : PtyWaitFor(D.S, Before, WaitMs);
        ASSERT_TRUE(Shown) << "never shown: " << Before;
        ASSERT_TRUE(PtyWaitInputWaitIn(D.S, Dir, WaitMs)) << "no wait after: " << Before;
        D.Caller >= 0 ? PtySendOn(D.S, D.Caller, Keys) : PtySend(D.S, Keys);
    };
    At("City: " + Save, "Leeds\r");
    At(Pause, "x");
    At(Pause, "x");
}

TEST(E2eEnigmaScript, TheReadmesScriptRunsEveryModeAsPrinted) {
    Recipe R;
    DoorSession& D = R.D;
    const std::string Dir = R.Board + "/";

    // /N on node 2, a socket door: args "{dropFilePath}" "/N" "{srvPort}".
    {
        int Port = 0;
        const int Listener = TcpLoopbackListener(TcpFamily::V4, Port);
        ASSERT_GE(Listener, 0);
        const std::string Drop = R.Door32For("Newt Bright", 2);
        ASSERT_TRUE(PtyStart(D.S, R.Run({Drop, "/N", std::to_string(Port)})));
        const int Accepted = TcpAcceptWithin(Listener, WaitMs);
        ::close(Listener);
        ASSERT_GE(Accepted, 0) << "the door never connected";
        D.Caller = PtyWatchFd(D.S, Accepted);
        Apply(D, Dir);
        EXPECT_EQ(PtyFinish(D.S, WaitMs).ExitCode, 0);
        fs::remove(Drop);
    }
    ASSERT_EQ(FixtureReadApplicants(R.B).size(), 1u);
    EXPECT_EQ(ReadFileBytes(R.B.DataDir + "Newt_Bri.USR"),
              "N=" + Save + "Newt Bright\x1b[u\x1b[C C=" + Save + "Leeds\x1b[u\x1b[C");
    {
        // The check between calls, its host from QUORIX.INI: all OK,
        // door32.sys gone included.
        DetachedResult C = RunDetached({QUORIX_BINARY, {"--check"}, R.Board, {}});
        EXPECT_EQ(C.ExitCode, 0) << C.Out;
        EXPECT_NE(C.Out.find("\nOK    drop file: DropDir holds no DOOR32.SYS now"),
                  std::string::npos)
            << C.Out;
        EXPECT_NE(C.Out.find(" OK, 0 WARN, 0 FAIL\n"), std::string::npos) << C.Out;
    }

    // /V on node 1 on standard I/O: the caller's terminal is the door's own.
    {
        PtySession S;
        const std::string Drop = R.Door32For("Wren Hall", 1);
        ASSERT_TRUE(PtyStart(S, R.Run({Drop, "/V"})));
        auto At = [&](const std::string& Before, const std::string& Keys) {
            ASSERT_TRUE(PtyWaitFor(S, Before, WaitMs)) << "never shown: " << Before;
            ASSERT_TRUE(PtyWaitInputWaitIn(S, Dir, WaitMs)) << "no wait after: " << Before;
            PtySend(S, Keys);
        };
        At(Pause, "x");
        At(More, "y");
        At(Pause, "x");
        At("Vote " + Save, "y");
        At("Say " + Save, "n");
        At(Pause, "x");
        At(Pause, "x");
        At(Pause, "x");
        PtyResult V = PtyFinish(S, WaitMs);
        EXPECT_EQ(V.ExitCode, 1) << testing::PrintToString(V.Output);
        fs::remove(Drop);
    }
    EXPECT_EQ(EnigmaFixtureStatus(R.Database(), "Newt Bright"), 2);
    EXPECT_EQ(EnigmaFixtureGroups(R.Database(), "Newt Bright"),
              (std::vector<std::string>{"newusers", "users"}));
    EXPECT_TRUE(FixtureReadApplicants(R.B).at(0).Validated);

    // Another newcomer applies on node 1 on standard I/O; the sysop then
    // puts her into users by hand.
    {
        DoorSession Ola;
        const std::string Drop = R.Door32For("Ola Fern", 1);
        ASSERT_TRUE(PtyStart(Ola.S, R.Run({Drop, "/N"})));
        Apply(Ola, Dir);
        EXPECT_EQ(PtyFinish(Ola.S, WaitMs).ExitCode, 0);
        fs::remove(Drop);
    }
    EnigmaFixtureExec(R.Database(), "INSERT INTO user_group_member VALUES ('users', 4)");

    // /M from the event scheduler, with no drop file, twice: the summaries
    // go to the log beside the script, nothing to a terminal.
    for (int Pass = 0; Pass < 2; ++Pass) {
        PtyResult M = PtyRunProgram(R.Run({"", "/M"}));
        EXPECT_EQ(M.ExitCode, 0) << M.Output;
        EXPECT_EQ(M.Output.find("examined"), std::string::npos) << M.Output;
    }
    const std::string Summary = ReadFileBytes(R.Board + "/maintenance.log");
    // Ola's case took the slot of Newt's, closed at the vote.
    const std::string First = "1 record examined: 1 validated, 0 voted out, 0 closed by this pass";
    const std::string Second = "1 record examined: 0 validated, 0 voted out, 0 closed by this pass";
    const std::size_t At = Summary.find(First);
    EXPECT_NE(At, std::string::npos) << Summary;
    EXPECT_NE(Summary.find(Second, At), std::string::npos) << Summary;
    EXPECT_EQ(FixtureLogMessages(R.B),
              (std::vector<std::string>{
                  "Newt Bright APPLIED",
                  "Newt Bright VALIDATED 0 NO 1 YES: WAITING FOR USER TO CALL BACK",
                  "Ola Fern APPLIED",
                  "Ola Fern VALIDATED by Sysop, removing from NUV",
              }));
}

} // namespace
