// The drop file named on the command line (--drop) and DOOR.SYS through the
// real binary: one QUORIX.CFG for every node, each call told where its
// node's drop file is, as a BBS's menu entry tells it.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "tests/support/door_session.h"
#include "tests/support/run_detached.h"

namespace {

constexpr int WaitMs = 10000;

const std::string Save = "\x1b[s";
const std::string Back = "\x1b[u\x1b[C";
const std::string Pause = "\r\n\r\n[P]";

std::string Field(const std::string& Text) {
    return Save + Text + Back;
}

// What an applicant is shown who gives Leeds as his city.
std::string Applied(const std::string& Name) {
    return "Name: " + Field(Name) + "\r\nCity: " + Field("Leeds") + "\r\n\x1b[25;1fP9\x1b[25;1fP9" +
           std::string(23, ' ') + Pause + "Bye\r\n" + Pause;
}

// DOOR.SYS's 52 lines for a caller on port Port (0: the local keyboard).
std::vector<std::string> DoorSysLines(const std::string& RealName, const std::string& Alias,
                                      int Port) {
    std::vector<std::string> Lines(52, "0");
    Lines[0] = "COM" + std::to_string(Port) + ":";
    Lines[1] = Port == 0 ? "0" : "38400";
    Lines[3] = "3";
    Lines[9] = RealName;
    Lines[14] = "10";
    Lines[16] = "12/30/26";
    Lines[17] = "3600";
    Lines[18] = "60";
    Lines[35] = Alias;
    return Lines;
}

// A board on which anyone may apply, and whose DropDir holds no drop file:
// the calls name theirs.
FixtureBbs ApplyBoard(const std::string& Root, const std::vector<std::string>& Names) {
    FixtureBbs B = FixtureDefault(Root);
    B.ChainLines.clear();
    FixtureMarkerPrompts(B);
    B.Screens["NUVINFO1.ANS"] = "Name: *\r\nCity: *\r\n";
    B.Screens["NUVINFO2.ANS"] = "N=* C=*";
    B.DataFiles["NUVFINAL.ANS"] = "Bye\r\n";
    for (const std::string& Name : Names) {
        B.Users.push_back({.Name = Name});
    }
    B.Applicants = {};
    return B;
}

// One /N call with Args before the mode: on a pty line of its own when
// Remote, at the local keyboard otherwise. Returns the caller's bytes (the
// local screen's for a local call) and the exit code.
struct Applied1 {
    std::string Bytes;
    std::string Screen; // the local screen's bytes
    int ExitCode = -1;
};
Applied1 ApplyWith(const FixtureBbs& B, std::vector<std::string> Args, bool Remote) {
    PtySession S;
    const int Line = Remote ? PtyOpenLine(S) : -1;
    Args.push_back("/N");
    PtyRun Run = PtyCommand(QUORIX_BINARY, Args, B.Root);
    if (Remote) {
        Run.Env.push_back({"QUORIX_COM1", S.Lines[0].SlavePath});
    }
    EXPECT_TRUE(PtyStart(S, Run));
    auto At = [&](const std::string& Before, const std::string& Keys) {
        const bool Shown =
            Remote ? PtyWaitForOn(S, Line, Before, WaitMs) : PtyWaitFor(S, Before, WaitMs);
        EXPECT_TRUE(Shown) << "never shown: " << Before;
        EXPECT_TRUE(PtyWaitInputWait(S, WaitMs));
        Remote ? PtySendOn(S, Line, Keys) : PtySend(S, Keys);
    };
    At("City: " + Save, "Leeds\r");
    At(Pause, "x");
    At(Pause, "x");
    PtyResult R = PtyFinish(S, WaitMs);
    return {Remote ? S.Lines[0].Output : R.Output, R.Output, R.ExitCode};
}

// Three nodes, one QUORIX.CFG: each node's directory holds the drop file its
// BBS writes, and each call names it, as a file or as its directory.
TEST(E2eDrop, OneConfigurationServesEveryNode) {
    TempDir Dir;
    FixtureBbs B = ApplyBoard(Dir.Path(), {"Newt Bright", "Ann Other", "Cy Third"});
    FixtureWrite(B);
    const std::string Nodes = B.Root + "nodes/";
    std::filesystem::create_directories(Nodes + "node1");
    std::filesystem::create_directories(Nodes + "node2");
    std::filesystem::create_directories(Nodes + "node3");
    WriteFileBytes(Nodes + "node1/CHAIN.TXT",
                   FixtureCrLf(FixtureChainLines("Newt Bright", 3, 2400, 1)));
    WriteFileBytes(Nodes + "node2/door32.sys",
                   FixtureCrLf({"0", "0", "0", "Some BBS", "4", "Ann Q. Other", "Ann Other", "10",
                                "60", "1", "2"}));
    // A board on Linux: LF line ends; it runs on handles, so line 36 holds
    // the caller's name.
    WriteFileBytes(Nodes + "node3/DOOR.SYS",
                   FixtureLines(DoorSysLines("Cyril Third", "Cy Third", 1), "\n"));

    struct Case {
        std::vector<std::string> Args;
        bool Remote;
        std::string Name;
    } Cases[] = {
        {{"--drop", Nodes + "node1/CHAIN.TXT"}, true, "Newt Bright"},
        {{"--drop", Nodes + "node2/"}, false, "Ann Other"},
        {{"--drop=" + Nodes + "node3"}, true, "Cy Third"},
    };
    for (const Case& C : Cases) {
        SCOPED_TRACE(C.Name);
        const Applied1 R = ApplyWith(B, C.Args, C.Remote);
        EXPECT_EQ(R.ExitCode, 0);
        if (C.Remote) {
            EXPECT_EQ(R.Bytes, Applied(C.Name));
        } else {
            // The local screen: the cursor shown and shaped around each field.
            EXPECT_NE(R.Bytes.find(C.Name + Back + "\r\nCity: "), std::string::npos) << R.Bytes;
        }
    }
    std::vector<NuvRecord> Records = FixtureReadApplicants(B);
    ASSERT_EQ(Records.size(), 3u);
    EXPECT_EQ(Records[0].Name, "Newt Bright");
    EXPECT_EQ(Records[1].Name, "Ann Other");
    EXPECT_EQ(Records[2].Name, "Cy Third");
    EXPECT_EQ(
        FixtureLogMessages(B),
        (std::vector<std::string>{"Newt Bright APPLIED", "Ann Other APPLIED", "Cy Third APPLIED"}));
    // The node directories as the BBS left them; DropDir untouched.
    EXPECT_TRUE(std::filesystem::is_empty(B.DropDir));
    for (const char* Node : {"node1", "node2", "node3"}) {
        EXPECT_EQ(std::distance(std::filesystem::directory_iterator(Nodes + Node),
                                std::filesystem::directory_iterator()),
                  1)
            << Node;
    }
}

// DOOR.SYS in DropDir: read when it holds neither CHAIN.TXT nor DOOR32.SYS.
// The 31-line form names no alias; the local keyboard's call runs on the
// local screen alone; the minutes of line 19 count when line 18 is empty:
// two minutes, so he is told at his first wait, and applies all the same.
TEST(E2eDrop, TheShortDoorSysInDropDirAndItsMinutes) {
    TempDir Dir;
    FixtureBbs B = ApplyBoard(Dir.Path(), {"Ann Other"});
    std::vector<std::string> Lines = DoorSysLines("Ann Other", "", 0);
    Lines.resize(31);
    Lines[17] = "";
    Lines[18] = "2";
    FixtureWrite(B);
    WriteFileBytes(B.DropDir + "DOOR.SYS", FixtureCrLf(Lines));
    const Applied1 R = ApplyWith(B, {}, false);
    EXPECT_EQ(R.ExitCode, 0);
    EXPECT_NE(R.Screen.find("Ann Other" + Back + "\r\nCity: " + Save), std::string::npos)
        << R.Screen;
    EXPECT_NE(R.Screen.find("\r\nYour time is nearly up: 2 minutes left.\r\n"), std::string::npos)
        << R.Screen;
    EXPECT_EQ(FixtureLogMessages(B), std::vector<std::string>{"Ann Other APPLIED"});
    EXPECT_EQ(FixtureReadApplicants(B).at(0).Name, "Ann Other");
}

// DOOR.SYS line 18 leaves him 100 seconds: less than two minutes, so he is
// told at his first wait, on both screens, once, that one minute is left;
// the form's line is drawn again below the warning and his answer goes on
// beside its question, and the call ends as it would.
TEST(E2eDrop, LittleTimeLeftIsWarnedOnceOnBothScreens) {
    TempDir Dir;
    FixtureBbs B = ApplyBoard(Dir.Path(), {"Cy Third"});
    std::vector<std::string> Lines = DoorSysLines("Cyril Third", "Cy Third", 1);
    Lines[17] = "100";
    FixtureWrite(B);
    WriteFileBytes(B.DropDir + "DOOR.SYS", FixtureCrLf(Lines));
    const Applied1 R = ApplyWith(B, {}, true);
    EXPECT_EQ(R.ExitCode, 0);
    const std::string Warning = "\r\nYour time is nearly up: 1 minute left.\r\n";
    std::string Expected = Applied("Cy Third");
    const std::string City = "City: " + Save;
    Expected.insert(Expected.find(City) + City.size(), Warning + City);
    EXPECT_EQ(R.Bytes, Expected);
    const std::size_t Shown = R.Screen.find(Warning);
    EXPECT_NE(Shown, std::string::npos) << R.Screen;
    EXPECT_EQ(R.Screen.find(Warning, Shown + 1), std::string::npos) << R.Screen;
    EXPECT_EQ(R.Screen.substr(Shown + Warning.size(), City.size()), City) << R.Screen;
    EXPECT_EQ(FixtureReadApplicants(B).at(0).Name, "Cy Third");
}

// --check reads the drop file --drop names in DropDir's place and says
// which file it read; DropDir's line is then not needed.
TEST(E2eDrop, TheCheckReadsTheDropFileNamed) {
    TempDir Dir;
    FixtureBbs B = ApplyBoard(Dir.Path(), {"Cy Third"});
    B.ConfigLines[5] = B.Root + "no-such-dir/";
    FixtureWrite(B);
    const std::string Node = B.Root + "node3/";
    std::filesystem::create_directories(Node);
    WriteFileBytes(Node + "DOOR.SYS",
                   FixtureLines(DoorSysLines("Cyril Third", "Cy Third", 2), "\n"));
    WriteFileBytes(Node + "CHAIN.TXT", FixtureCrLf(FixtureChainLines("Stale Caller")));
    struct Case {
        std::vector<std::string> Args;
        int ExitCode;
        std::vector<std::string> Lines;
    } Cases[] = {
        {{"--check", "--drop", Node + "DOOR.SYS"},
         0,
         {"OK    QUORIX.CFG line 6: DropDir " + B.ConfigLines[5] +
              ": not used, --drop names the drop file\n",
          "OK    DOOR.SYS: " + Node + "DOOR.SYS: caller Cy Third, remote, on port 2\n"}},
        // Its directory: the door's order of preference, and the warning that
        // a stale file stands beside the one the BBS writes.
        {{"--drop", Node, "--check"},
         0,
         {"WARN  drop file: --drop " + Node +
              " holds CHAIN.TXT and DOOR.SYS, and the door reads CHAIN.TXT",
          "OK    CHAIN.TXT: " + Node + "CHAIN.TXT: caller Stale Caller, at the local keyboard\n"}},
        {{"--check", "--drop", Node + "DOOR32.SYS"},
         0,
         {"WARN  drop file: --drop " + Node + "DOOR32.SYS is not there yet"}},
        // Without --drop, DropDir's line is the board's.
        {{"--check"}, 1, {"FAIL  QUORIX.CFG line 6: DropDir "}},
    };
    for (const Case& C : Cases) {
        SCOPED_TRACE(C.Args.back());
        DetachedResult R = RunDetached({QUORIX_BINARY, C.Args, B.Root, {}});
        EXPECT_EQ(R.ExitCode, C.ExitCode) << R.Out;
        for (const std::string& Line : C.Lines) {
            EXPECT_NE(R.Out.find("\n" + Line), std::string::npos) << Line << "\n" << R.Out;
        }
    }
}

// A command line the door cannot read: a word on standard error, exit 2,
// nothing run.
TEST(E2eDrop, ADropWithoutItsPathIsRefused) {
    TempDir Dir;
    for (const std::vector<std::string>& Args :
         {std::vector<std::string>{"--drop"}, std::vector<std::string>{"--check", "/V"}}) {
        DetachedResult R = RunDetached({QUORIX_BINARY, Args, Dir.Path(), {}});
        EXPECT_EQ(R.ExitCode, 2);
        EXPECT_EQ(R.Out, "");
        EXPECT_TRUE(R.Err.starts_with("quorix: ")) << R.Err;
        EXPECT_TRUE(R.Err.ends_with("(quorix --help lists the options)\n")) << R.Err;
    }
}

} // namespace
