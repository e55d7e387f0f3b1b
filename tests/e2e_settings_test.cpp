// The door's settings through the real binary: QUORIX.INI beside QUORIX.CFG
// and the environment over it, as `quorix --check` lists them and as a call
// uses them; the vote level; the notice command after every decision.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "call/ending.h"
#include "platform/os/files.h"
#include "tests/support/door_session.h"
#include "tests/support/fast_clock.h"
#include "tests/support/fixture.h"
#include "tests/support/pty_run.h"
#include "tests/support/run_detached.h"
#include "tests/support/temp_dir.h"

namespace {

// Milliseconds passed as the limit to each PtyFinish below, so a call that never ends is a failed
// test and not a hung one.
constexpr int WaitMs = 10000;

// The door sends ESC [s (save cursor) right after a prompt such as "Vote ". Waiting for the text
// and these bytes together means the key goes out when the field is open, not while the screen is
// still being drawn.
const std::string Save = "\x1b[s";
const std::string Past = "\x1b[u\x1b[C";
const std::string Pause = "\r\n\r\n[P]";
// What a call ends with: the "Bye" that PrepareVote puts in NUVFINAL.ANS, the two credit halves
// from call/ending.h, then the pause. It is built from Pause, so it has to stay below it.
const std::string Ending =
    "Bye\r\n" + std::string(CreditFirstHalf) + std::string(CreditSecondHalf) + Pause;

// Splits at \n and drops it; a \r stays on its line. A final \n adds no empty last line: "a\nb\n"
// gives "a" and "b", and an empty string gives no lines.
std::vector<std::string> LinesOf(const std::string& Out) {
    std::vector<std::string> Lines;
    std::size_t At = 0;
    while (At < Out.size()) {
        const std::size_t End = Out.find('\n', At);
        // On a last line without \n, End is npos and End - At is a huge count, which substr cuts
        // down to what is left of the string.
        Lines.push_back(Out.substr(At, End - At));
        At = End == std::string::npos ? Out.size() : End + 1;
    }
    return Lines;
}

// The report's lines whose item is one of the settings' (every line between
// QUORIX.INI's and QUORIX.CFG's first).
std::vector<std::string> SettingLines(const std::string& Out) {
    std::vector<std::string> Lines;
    bool In = false;
    for (const std::string& Line : LinesOf(Out)) {
        // Tested before the line is collected, so the first line naming QUORIX.CFG stays out and
        // nothing after it is looked at.
        if (Line.find("QUORIX.CFG") != std::string::npos) {
            break;
        }
        In = In || Line.find("QUORIX.INI: ") != std::string::npos;
        if (In) {
            Lines.push_back(Line);
        }
    }
    return Lines;
}

// Three sources meet here: the file, the environment and the defaults. idle_seconds is 30 in the
// file and 45 in the environment, and 45 is listed under the variable's name. QUORIX_COM1 is set
// but empty, which counts as set: port 1 has no line, where com3 and com4 fall back to their
// defaults.
TEST(E2eSettings, CheckListsEverySettingItsValueAndWhereItCameFrom) {
    TempDir Dir;
    FixtureBbs B = FixtureDefault(Dir.Path());
    // Every line end, comments, blanks, a key in capitals.
    B.SettingsFile = "# QUORIX.INI\r\n"
                     "idle_seconds = 30\n"
                     "  VOTE_LEVEL=20\r"
                     "decide = sysop\r\n"
                     "\r\n"
                     "notify = /bin/true\n"
                     "com2 = stdio\n"
                     "drive_c = /srv/rg\n"
                     "host = renegade\n";
    // The board is changed only in memory up to here; FixtureWrite puts it on disk, so it comes
    // after the last change and before the run.
    FixtureWrite(B);
    DetachedResult R = RunDetached(
        {QUORIX_BINARY, {"--check"}, B.Root, {{"QUORIX_IDLE_SECONDS", "45"}, {"QUORIX_COM1", ""}}});
    EXPECT_EQ(R.ExitCode, 0) << R.Out;
    EXPECT_EQ(
        SettingLines(R.Out),
        (std::vector<std::string>{
            "OK    QUORIX.INI: read; the environment wins where it sets a key",
            "OK    QUORIX.INI line 9: host = renegade: Renegade files in HostDataDir",
            "OK    enigma_groups: none (default): not used on Renegade files",
            "OK    host_lock_seconds: 10 (default): not used on Renegade files",
            "OK    QUORIX_IDLE_SECONDS: idle_seconds = 45 (environment): idle limit 45 "
            "seconds",
            "OK    idle_warning_seconds: 60 (default): warning before the idle limit's end 60 "
            "seconds",
            "OK    QUORIX.INI line 3: vote_level = 20: a caller below security level 20 "
            "may not vote",
            "OK    QUORIX.INI line 4: decide = sysop: a case whose votes reach a threshold "
            "waits for the sysop's command",
            "OK    QUORIX.INI line 6: notify = /bin/true: runs /bin/true after every "
            "application, decision and case left for the sysop",
            "OK    QUORIX_COM1: com1 =  (environment): port 1 has no line",
            "OK    QUORIX.INI line 7: com2 = stdio: port 2's line",
            "OK    com3: /dev/ttyS2 (default): port 3's line",
            "OK    com4: /dev/ttyS3 (default): port 4's line",
            "OK    QUORIX.INI line 8: drive_c = /srv/rg: drive C: is /srv/rg",
        }));
}

TEST(E2eSettings, CheckWarnsOfLinesNotTakenAndFailsOnValuesTheDoorCannotUse) {
    TempDir Dir;
    FixtureBbs B = FixtureDefault(Dir.Path());
    // One fault to a line, so the line number in each expected message tells which fault it
    // answers. Adding a line in the middle shifts the numbers below it.
    B.SettingsFile = "vote_levle = 20\n"
                     "decide sysop\n"
                     "idle_warning_seconds = soon\n"
                     "vote_level = twenty\n"
                     "decide = sysops\n"
                     "notify = mail \"sysop\n"
                     "com3 = fd:x\n"
                     "host = mystic\n";
    FixtureWrite(B);
    DetachedResult R = RunDetached({QUORIX_BINARY, {"--check"}, B.Root, {}});
    // The FAIL lines cause this exit code; the second run below has a WARN for its only setting
    // and still exits with 0.
    EXPECT_EQ(R.ExitCode, 1);
    const std::vector<std::string> Lines = SettingLines(R.Out);
    // Each message must equal a whole report line, but is looked up alone: the order and the other
    // lines listed are left open here.
    for (const char* Expected : {
             "WARN  QUORIX.INI line 1: unknown key vote_levle, not read: a typo?",
             "WARN  QUORIX.INI line 2: not key = value, not read",
             "FAIL  QUORIX.INI line 3: idle_warning_seconds = soon: not a number of seconds; the "
             "door takes 60 instead",
             "FAIL  QUORIX.INI line 4: vote_level = twenty: not a security level 0 to 32767: every "
             "mode stops with error 201",
             "FAIL  QUORIX.INI line 5: decide = sysops: not votes or sysop: every mode stops with "
             "error 201",
             "FAIL  QUORIX.INI line 6: notify = mail \"sysop: a double quote is not closed: every "
             "mode stops with error 201",
             "FAIL  QUORIX.INI line 7: com3 = fd:x: fd: needs a descriptor number (fd:5): a call "
             "on port 3 has no line",
             "FAIL  QUORIX.INI line 8: host = mystic: not renegade, enigma:DIRECTORY or "
             "synchronet:CTRL: every "
             "mode stops with error 201",
         }) {
        EXPECT_NE(std::find(Lines.begin(), Lines.end(), Expected), Lines.end()) << Expected << "\n"
                                                                                << R.Out;
    }
    // A program the notice cannot find is a warning.
    B.SettingsFile = "notify = /nonexistent/notice --all\n";
    FixtureWrite(B);
    R = RunDetached({QUORIX_BINARY, {"--check"}, B.Root, {}});
    EXPECT_EQ(R.ExitCode, 0) << R.Out;
    EXPECT_NE(R.Out.find("WARN  QUORIX.INI line 1: notify = /nonexistent/notice --all: "
                         "/nonexistent/notice is not found or not runnable"),
              std::string::npos)
        << R.Out;
}

// The sample board ships its commented QUORIX.INI, and uses the vote level.
TEST(E2eSettings, TheSampleBoardsSettings) {
    TempDir Dir;
    const std::string Bbs = Dir / "BBS/";
    // The sample tool builds the board in Bbs. An ASSERT, as the checks below mean nothing without
    // that board.
    ASSERT_EQ(PtyRunProgram(
                  PtyCommand(QUORIX_SAMPLE_TOOL, {std::string(QUORIX_SOURCE_DIR) + "/sample", Bbs}))
                  .ExitCode,
              0);
    DetachedResult R = RunDetached({QUORIX_BINARY, {"--check"}, Bbs, {}});
    EXPECT_EQ(R.ExitCode, 0) << R.Out;
    const std::vector<std::string> Lines = SettingLines(R.Out);
    EXPECT_EQ(Lines.front(), "OK    QUORIX.INI: read; the environment wins where it sets a key");
    bool Level = false;
    for (const std::string& Line : Lines) {
        EXPECT_TRUE(Line.starts_with("OK    ")) << Line;
        // Both parts are needed: the text shows the level is 20, and the start of the line shows
        // it was read from the file and not from a default or the environment. The line number is
        // left open, so the sample's comments can grow or shrink.
        Level = Level || (Line.find(": vote_level = 20: a caller below security level 20 may "
                                    "not vote") != std::string::npos &&
                          Line.starts_with("OK    QUORIX.INI line "));
    }
    EXPECT_TRUE(Level) << R.Out;
}

// A setting the door cannot use stops every mode at start-up, naming it.
TEST(E2eSettings, AnUnusableSettingStopsTheDoor) {
    // Said is the start-up message expected in the output. In the second case the file is good and
    // the environment holds the bad value, so the message must name the variable and not a line of
    // the file.
    struct Case {
        const char* File;
        std::vector<std::pair<std::string, std::string>> Env;
        const char* Said;
    } Cases[] = {
        {"decide = later\n", {}, "QUORIX.INI line 1: decide = later: not votes or sysop"},
        {"decide = sysop\n",
         {{"QUORIX_VOTE_LEVEL", "-5"}},
         "QUORIX_VOTE_LEVEL=-5: not a security level 0 to 32767"},
        {"host = bbs\n",
         {},
         "QUORIX.INI line 1: host = bbs: not renegade, enigma:DIRECTORY or synchronet:CTRL"},
    };
    for (const Case& C : Cases) {
        SCOPED_TRACE(C.File);
        TempDir Dir;
        FixtureBbs B = FixtureDefault(Dir.Path());
        B.SettingsFile = C.File;
        FixtureWrite(B);
        PtyRun Run = PtyCommand(QUORIX_BINARY, {"/M"}, B.Root);
        Run.Env = C.Env;
        PtyResult R = PtyRunProgram(Run);
        // The same 201 that --check announces with "every mode stops with error 201"; /M stands in
        // for the modes here.
        EXPECT_EQ(R.ExitCode, 201);
        EXPECT_NE(R.Output.find(C.Said), std::string::npos) << R.Output;
    }
}

// A board moved from DOS, its DataDir on drive C:: the drive from the file,
// or from the environment over a wrong one in the file; none at all is the
// invalid drive stop.
TEST(E2eSettings, ADriveFromTheFileAndFromTheEnvironment) {
    // Code tells two failures apart: 3 when drive C: is given but leads to a directory that is not
    // there, 15 when no drive C: is given at all.
    struct Case {
        const char* What;
        const char* File; // "right", "wrong" or none
        bool EnvRight;
        int Code;
    } Cases[] = {
        {"the file's", "right", false, 0},
        {"the environment's over the file's", "wrong", true, 0},
        {"the file's wrong one", "wrong", false, 3},
        {"none", nullptr, false, 15},
    };
    for (const Case& C : Cases) {
        SCOPED_TRACE(C.What);
        TempDir Dir;
        FixtureBbs B = FixtureDefault(Dir.Path());
        // The first line of QUORIX.CFG is the DataDir, here as a DOS path. B.DataDir keeps the
        // real path, which the last check uses.
        B.ConfigLines[0] = "C:\\DATA\\";
        const std::string Right = Dir.Path();
        // Only a name: the test never creates this directory.
        const std::string Wrong = Dir / "nowhere";
        if (C.File != nullptr) {
            B.SettingsFile =
                std::string("drive_c = ") + (std::string(C.File) == "right" ? Right : Wrong) + "\n";
        }
        FixtureWrite(B);
        PtyRun Run = PtyCommand(QUORIX_BINARY, {"/M"}, B.Root);
        if (C.EnvRight) {
            Run.Env = {{"QUORIX_DRIVE_C", Right}};
        }
        PtyResult R = PtyRunProgram(Run);
        EXPECT_EQ(R.ExitCode, C.Code) << R.Output;
        // quorix.DAT must be there after a run that ended with 0 and absent after the others, so a
        // failed start may not leave one behind.
        EXPECT_EQ(PathExists(B.DataDir + "quorix.DAT"), C.Code == 0);
    }
}

// /V with the compact screens, the member Wren Hall calling on port 1 at
// security level Level (CHAIN.TXT line 11), the applicant Nora Quill.
void PrepareVote(DoorSession& C, const std::string& Level = "255") {
    // A reference, so the changes below land in the session's own board. They are still in memory
    // when this returns, and a test can alter C.Bbs further before the door is started.
    FixtureBbs& B = C.Bbs;
    B.ChainLines = FixtureChainLines("Wren Hall", 3, 2400, 1);
    B.ChainLines[10] = Level;
    FixtureMarkerPrompts(B);
    B.ContinuePrompt = "More? ";
    // VoteOnce waits for words from these screens: "Vote " and "Say " come from NUVVOTE.ANS, so
    // the two must change together.
    B.Screens["NUVMENU.ANS"] = "Next $\r\n";
    B.Screens["NUVVOTE.ANS"] = "Vote &\r\nSay *\r\n";
    B.DataFiles = {{"NUVINTRO.ANS", "Intro\r\n"},
                   {"NUVFINAL.ANS", "Bye\r\n"},
                   {"NORA_QUI.USR", "Answers of Nora\r\n"}};
    // The user record's level is 50 whatever Level says. A caller with 19 in the drop file is
    // refused at vote_level 20, so it is the drop file's level that counts.
    B.Users.push_back({.Name = "Wren Hall", .SecurityLevel = 50, .SecondLevel = 50});
    B.Users.push_back({.Name = "Nora Quill"});
    B.Applicants = {FixtureApplicant("Nora Quill")};
    // Sets up the caller's line; ThePortsLineFromTheFile reads its path from C.S.Lines[0]
    // afterwards.
    DoorSessionOnPty(C);
}

// Votes Letter on Nora without a comment, and ends the call at the last
// pause.
void VoteOnce(DoorSession& C, char Letter) {
    // Each step waits for its text before sending its key, so the steps must follow the door's
    // screens exactly; one pause more or less and the rest no longer fits.
    DoorSessionAt(C, Pause, "x");
    DoorSessionAt(C, "More? ", "y");
    DoorSessionAt(C, Pause, "x");
    DoorSessionAt(C, "Vote " + Save, std::string(1, Letter));
    DoorSessionAt(C, "Say " + Save, "n");
    DoorSessionAt(C, Pause, "x");
    DoorSessionAt(C, Pause, "x");
    DoorSessionAt(C, Ending, "x");
}

TEST(E2eSettings, TheVoteLevel) {
    struct Case {
        const char* What;
        std::string File;
        std::vector<std::pair<std::string, std::string>> Env;
        std::string Level; // CHAIN.TXT line 11
        bool Door32 = false;
        bool Votes;
        bool DoorSys = false;
    } Cases[] = {
        {"below it", "vote_level = 20\n", {}, "19", false, false},
        {"at it", "vote_level = 20\n", {}, "20", false, true},
        {"no level in the drop file", "vote_level = 20\n", {}, "", false, false},
        {"the environment's 0 over the file's",
         "vote_level = 20\n",
         {{"QUORIX_VOTE_LEVEL", "0"}},
         "5",
         false,
         true},
        {"the environment's over no file", "", {{"QUORIX_VOTE_LEVEL", "300"}}, "255", false, false},
        {"DOOR32.SYS line 8 below it", "vote_level = 60\n", {}, "", true, false},
        {"DOOR32.SYS line 8 at it", "vote_level = 50\n", {}, "", true, true},
        {"DOOR.SYS line 15 below it", "vote_level = 60\n", {}, "50", false, false, true},
        {"DOOR.SYS line 15 at it", "vote_level = 50\n", {}, "50", false, true, true},
    };
    for (const Case& K : Cases) {
        SCOPED_TRACE(K.What);
        DoorSession C;
        PrepareVote(C, K.Level);
        C.Bbs.SettingsFile = K.File;
        C.Env = K.Env;
        if (K.Door32) {
            // CHAIN.TXT is taken away, so the level can only come from the other drop file.
            C.Bbs.ChainLines.clear();
            // The eighth entry, 50, is the level: vote_level 60 refuses it and 50 lets it vote.
            C.Bbs.Door32Lines = {"1",         "0",  "2400", "Board", "3", "Wren Hall",
                                 "Wren Hall", "50", "60",   "1",     "1"};
        }
        if (K.DoorSys) {
            C.Bbs.ChainLines.clear();
            C.Bbs.DoorSysLines = std::vector<std::string>(31, "0");
            C.Bbs.DoorSysLines[0] = "COM1:";
            C.Bbs.DoorSysLines[1] = "2400";
            C.Bbs.DoorSysLines[9] = "Wren Hall";
            C.Bbs.DoorSysLines[14] = K.Level;
            C.Bbs.DoorSysLines[17] = "3600";
        }
        ASSERT_TRUE(DoorSessionStart(C, QUORIX_BINARY, "/V"));
        if (K.Votes) {
            VoteOnce(C, 'y');
            EXPECT_EQ(PtyFinish(C.S, WaitMs).ExitCode, 1);
            EXPECT_EQ(FixtureReadApplicants(C.Bbs).at(0).YesVotes, 1);
            continue;
        }
        // A refused call has a single pause, the one at its end, where VoteOnce goes through
        // several.
        DoorSessionAt(C, Pause, "x");
        EXPECT_EQ(PtyFinish(C.S, WaitMs).ExitCode, 1);
        // "vote_level = " is 13 characters, so substr(13, 2) takes the "20" out of "vote_level =
        // 20\n". This needs that exact spacing and two digits in the file. The one refused case
        // with an environment is the 300; the one with 0 votes and has left the loop body above.
        const std::string Level = K.Env.empty() ? K.File.substr(13, 2) : "300";
        // Compares all the caller was sent: "Intro" is not in it, so the refusal comes before the
        // intro screen.
        EXPECT_EQ(DoorSessionCallerBytes(C),
                  "\r\n\r\nVoting needs security level " + Level + ".\r\n" + Ending);
        // Nothing queued or stored: the NUV file as it was, no log line.
        EXPECT_EQ(NuvDifference(FixtureReadApplicants(C.Bbs).at(0), FixtureApplicant("Nora Quill")),
                  "");
        EXPECT_TRUE(FixtureLogMessages(C.Bbs).empty());
        EXPECT_FALSE(PathExists(C.Bbs.DataDir + "INUSE.FLG"));
    }
}

// The idle limit from the file: the call times out after its second (of a
// clock ten times faster).
TEST(E2eSettings, TheIdleLimitFromTheFile) {
    DoorSession C;
    PrepareVote(C);
    // The warning is set to 0 because its default of 60 seconds is longer than the whole limit of
    // 1.
    C.Bbs.SettingsFile = "idle_seconds = 1\nidle_warning_seconds = 0\n";
    C.Env.push_back(FastClockEnv(10));
    ASSERT_TRUE(DoorSessionStart(C, QUORIX_FAST_CLOCK_BINARY, "/V"));
    // No key is ever sent: the silence is what is tested. At ten times the speed, the one second
    // passes in about a tenth of a real one.
    PtyResult R = PtyFinish(C.S, WaitMs);
    EXPECT_EQ(R.ExitCode, 1);
    EXPECT_NE(FixtureLogMessages(C.Bbs).back().find("TIMED OUT"), std::string::npos)
        << FixtureLogMessages(C.Bbs).back();
}

// The caller's line named by com1 in the file alone, the environment
// setting nothing.
TEST(E2eSettings, ThePortsLineFromTheFile) {
    DoorSession C;
    PrepareVote(C);
    // Must follow PrepareVote, which opens the line whose path is written here.
    C.Bbs.SettingsFile =
        "com1 = " + PortSetting(PortBackEnd::Fossil, C.S.Lines[0].SlavePath) + "\n";
    FixtureWrite(C.Bbs);
    // Started with PtyStart and not DoorSessionStart, with no Env given to the run, so com1 in the
    // file is what leads the door to the caller. That is also why the board is written by hand
    // just above.
    ASSERT_TRUE(PtyStart(C.S, PtyCommand(QUORIX_BINARY, {"/V"}, C.Bbs.Root)));
    VoteOnce(C, 'n');
    EXPECT_EQ(PtyFinish(C.S, WaitMs).ExitCode, 1);
    // The vote could only be cast over the line com1 names, so a stored NO shows the setting was
    // used, not just read.
    EXPECT_EQ(FixtureReadApplicants(C.Bbs).at(0).NoVotes, 1);
}

} // namespace
