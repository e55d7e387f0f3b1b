// The door call from start to end through the door's own pieces, run by the
// test driver: the start-up of each mode, INUSE.FLG, the screens, the carrier
// watch and the endings with their exit codes. The local screen is one
// pseudo-terminal, the caller a second one.
#include <gtest/gtest.h>
#include <list>
#include <regex>
#include <string>
#include <string_view>
#include <unistd.h>
#include <vector>

#include "call/ending.h"
#include "tests/door_call.h"
#include "tests/support/fast_clock.h"
#include "tests/support/tcp_pair.h"

namespace {

// Runs the door as its own process for each case, with a mode letter and a list of actions, and
// compares what it leaves: exit code, screen bytes, log and flag. PrepareCall comes first, then
// changes to the board's files or the environment, then StartCall, since the running door has to
// find them in place. PtyFinish then gives the local screen's output and the exit code, and
// CallerOutput the caller's side. Actions run in order, so a mark placed after a wait or an ending
// tells whether the call got past it. The TEST_P cases need the parameterised fixture this line
// sets up; the plain TEST cases do not.
QUORIX_OVER_BOTH_BACK_ENDS(E2eLifecycle);

// Limit for one wait, not for a whole test. The idle cases need about two real seconds before the
// door ends, so this has to stay well above that.
constexpr int WaitMs = 5000;
// Longer than 40 on purpose: the first 40 characters end at "Smythe" and lose " III", so a cut
// name and a whole one can be told apart in every check.
const std::string LongName = "Bartholomew Fitzgerald Montgomery-Smythe III"; // 44 characters

void PrepareCall(DoorCall& C, bool Remote) {
    PrepareCall(C, Remote, LongName);
}

// The marker keeps a missing file apart from an empty one, so a test can demand that no log was
// made at all.
std::string FileOrNothing(const std::string& Path) {
    return PathExists(Path) ? ReadFileBytes(Path) : "<none>";
}

std::string Flag(const DoorCall& C) {
    return C.Bbs.DataDir + "INUSE.FLG";
}

TEST_P(E2eLifecycle, StartDiffersByMode) {
    struct Case {
        char Mode;
        bool Remote;
        const char* Console; // what the start-up shows on the local screen
        // Whether INUSE.FLG is still in DataDir after the process has ended; a normal end does not
        // remove it.
        bool Flag;
        bool Applied;
    };
    const Case Cases[] = {
        {'V', true, "Installing Fossil\r\nFossil Installed\r\n", true, false},
        {'V', false, "", true, false},
        {'N', true, "", true, true},
        {'N', false, "", true, true},
        {'C', true, "", true, false},
        {'C', false, "", false, false},
    };
    for (const Case& K : Cases) {
        SCOPED_TRACE(std::string(1, K.Mode) + (K.Remote ? " remote" : " local"));
        DoorCall C;
        PrepareCall(C, K.Remote);
        ASSERT_TRUE(StartCall(C, {std::string(1, K.Mode), "state"}));
        PtyResult R = PtyFinish(C.S, WaitMs);
        EXPECT_EQ(R.ExitCode, 0);
        // Compared as a whole, so one stray byte on the local screen fails the case. The name is
        // cut to 40 here, while the APPLIED log line carries all 44.
        EXPECT_EQ(R.Output, std::string(K.Console) + "<state remote:" + (K.Remote ? "1" : "0") +
                                " port:1 name:" + LongName.substr(0, 40) + ">\r\n");
        EXPECT_EQ(PathExists(Flag(C)), K.Flag);
        // The name goes into the pattern unescaped, which works because it holds no character
        // special to a regex. regex_match must cover the whole file, so a second log line fails
        // too.
        const std::string Log = FileOrNothing(C.Bbs.DataDir + "QUORIX.LOG");
        if (K.Applied) {
            // The whole name, not the first 40 characters.
            EXPECT_TRUE(std::regex_match(
                Log, std::regex("\\d\\d/\\d\\d/\\d{4} \\d\\d:\\d\\d " + LongName + " APPLIED\r\n")))
                << Log;
        } else {
            EXPECT_EQ(Log, "<none>");
        }
        // The Fossil lines of mode V belong to the local screen alone; the caller gets nothing
        // from any start-up.
        EXPECT_EQ(CallerOutput(C), "");
    }
}

TEST_P(E2eLifecycle, CarrierLostWhileWaitingEndsTheCall) {
    for (const char* Wait : {"readline", "getkey", "pause"}) {
        SCOPED_TRACE(Wait);
        DoorCall C;
        PrepareCall(C, true);
        ASSERT_TRUE(StartCall(C, {"V", "mark=<go>", Wait, "mark=<after>"}));
        // The line is dropped only after this mark, so the loss falls after start-up, with the
        // flag already made.
        ASSERT_TRUE(PtyWaitFor(C.S, "<go>\r\n", WaitMs));
        ASSERT_TRUE(PathExists(Flag(C)));
        // Closes the caller's terminal only; the local one stays open, and the messages of the
        // ending are read from it.
        PtyCloseLine(C.S, C.Caller);
        PtyResult R = PtyFinish(C.S, WaitMs);
        EXPECT_EQ(R.ExitCode, 1);
        EXPECT_NE(R.Output.find("Carrier Lost\r\n"), std::string::npos) << R.Output;
        EXPECT_TRUE(R.Output.ends_with("\r\n" + AttributesBack));
        // The wait must not return to the action list: the process ends from inside it.
        EXPECT_EQ(R.Output.find("<after>"), std::string::npos);
        // The name in the log line is the caller's first 40 characters.
        const std::string Log = FileOrNothing(C.Bbs.DataDir + "QUORIX.LOG");
        EXPECT_TRUE(
            std::regex_match(Log, std::regex("\\d\\d/\\d\\d/\\d{4} \\d\\d:\\d\\d " +
                                             LongName.substr(0, 40) + " DROPPED CARRIER\r\n")))
            << Log;
        EXPECT_FALSE(PathExists(Flag(C)));
    }
}

std::string Warning(int Seconds) {
    return "\r\nAre you still there? The call ends in " + std::to_string(Seconds) +
           (Seconds == 1 ? " second" : " seconds") + " without a key.\r\n";
}
const std::string TimedOut = "\r\nNo key came in time: the call ends.\r\n";

// The three calls at once, each left at one wait: a second without a key
// brings the warning, a second more the end.
TEST_P(E2eLifecycle, AnIdleCallerIsWarnedThenTimedOutAtEveryWait) {
    struct Case {
        const char* Wait;
        const char* Typed; // before the caller walks away
        std::string Shown; // what he then sees
    };
    const Case Cases[] = {
        {"readline", "ab", "ab" + Warning(1) + "ab" + TimedOut},
        {"getkey", "", Warning(1) + TimedOut},
        {"pause", "", "\r\n\r\n[Pause]" + Warning(1) + "[Pause]" + TimedOut},
    };
    std::list<DoorCall> Calls;
    for (const Case& K : Cases) {
        DoorCall& C = Calls.emplace_back();
        PrepareCall(C, true);
        C.Env = {
            {"QUORIX_IDLE_SECONDS", "1"}, {"QUORIX_IDLE_WARNING_SECONDS", "1"}, FastClockEnv(10)};
        ASSERT_TRUE(StartCall(C, {"V", "mark=<go>", K.Wait, "mark=<after>"}));
    }
    auto C = Calls.begin();
    for (const Case& K : Cases) {
        SCOPED_TRACE(K.Wait);
        if (*K.Typed != 0) {
            ASSERT_TRUE(PtyWaitFor(C->S, "<go>\r\n", WaitMs));
            ASSERT_TRUE(PtyWaitInputWait(C->S, WaitMs));
            PtySendOn(C->S, C->Caller, K.Typed);
        }
        PtyResult R = PtyFinish(C->S, WaitMs);
        EXPECT_EQ(R.ExitCode, 1);
        EXPECT_EQ(CallerOutput(*C), K.Shown);
        // The local screen shows the same, and says nothing of a carrier.
        EXPECT_NE(R.Output.find(K.Shown), std::string::npos) << R.Output;
        EXPECT_EQ(R.Output.find("Carrier Lost"), std::string::npos);
        EXPECT_EQ(R.Output.find("<after>"), std::string::npos);
        const std::string Log = FileOrNothing(C->Bbs.DataDir + "QUORIX.LOG");
        EXPECT_TRUE(std::regex_match(Log, std::regex("\\d\\d/\\d\\d/\\d{4} \\d\\d:\\d\\d " +
                                                     LongName.substr(0, 40) +
                                                     " TIMED OUT, call ended\r\n")))
            << Log;
        EXPECT_FALSE(PathExists(Flag(*C)));
        ++C;
    }
}

// A key after the warning ends it: the line typed so far is kept, and the
// next wait's limit counts afresh, warning once again.
TEST_P(E2eLifecycle, AKeyAfterTheWarningKeepsTheCallGoing) {
    DoorCall C;
    PrepareCall(C, true);
    C.Env = {{"QUORIX_IDLE_SECONDS", "1"}, {"QUORIX_IDLE_WARNING_SECONDS", "30"}, FastClockEnv(10)};
    ASSERT_TRUE(StartCall(C, {"V", "mark=<go>", "readline", "pause", "mark=<after>"}));
    ASSERT_TRUE(PtyWaitFor(C.S, "<go>\r\n", WaitMs));
    ASSERT_TRUE(PtyWaitInputWait(C.S, WaitMs));
    PtySendOn(C.S, C.Caller, "ab");
    ASSERT_TRUE(PtyWaitForOn(C.S, C.Caller, Warning(30) + "ab", WaitMs));
    PtySendOn(C.S, C.Caller, "c\r");
    ASSERT_TRUE(PtyWaitForOn(C.S, C.Caller, "\r\n\r\n[Pause]" + Warning(30) + "[Pause]", WaitMs));
    PtySendOn(C.S, C.Caller, "x");
    PtyResult R = PtyFinish(C.S, WaitMs);
    EXPECT_EQ(R.ExitCode, 0);
    EXPECT_NE(R.Output.find("<line 3:abc>"), std::string::npos) << R.Output;
    EXPECT_NE(R.Output.find("<paused>\r\n<after>"), std::string::npos) << R.Output;
    EXPECT_EQ(CallerOutput(C), "ab" + Warning(30) + "abc\r\n\r\n[Pause]" + Warning(30) + "[Pause]");
    EXPECT_EQ(FileOrNothing(C.Bbs.DataDir + "QUORIX.LOG"), "<none>");
}

// A caller who takes no more bytes, his window full: the screen before the
// pause never leaves the door, and the idle limit ends the call there as it
// ends a pause with no key. (The built-in driver's pause waits for its
// chip's ring alone, which the line's service empties into the connection:
// its prompt follows, and the limit ends the wait for the key.)
TEST_P(E2eLifecycle, ACallerWhoTakesNoMoreBytesIsTimedOutAtThePause) {
    DoorCall C;
    PrepareCall(C, false);
    C.Bbs.ChainLines = FixtureChainLines("Wren Hall", 3, 2400, 1);
    int Ends[2];
    ASSERT_TRUE(TcpLoopbackPair(Ends, 4096));
    FixtureWrite(C.Bbs);
    // Far more than his window, far less than the door's sending side holds.
    const std::string Part(100 * 1024, 'y');
    const std::string Screen = Part + Part + Part;
    PtyRun Run = PtyCommand(
        QUORIX_DOOR_DRIVER,
        {"V", "write=" + Part, "write=" + Part, "write=" + Part, "pause", "mark=<after>"},
        C.Bbs.Root);
    Run.Env = {{"QUORIX_COM1", PortSetting(C.BackEnd, "fd:5,raw")},
               {"QUORIX_IDLE_SECONDS", "1"},
               {"QUORIX_IDLE_WARNING_SECONDS", "0"},
               FastClockEnv(50)};
    Run.KeepFds.push_back({.ChildFd = 5, .ParentFd = Ends[0]});
    ASSERT_TRUE(PtyStart(C.S, Run));
    close(Ends[0]);
    PtyResult R = PtyFinish(C.S, WaitMs);
    EXPECT_EQ(R.ExitCode, 1);
    EXPECT_EQ(R.Output.find("<after>"), std::string::npos);
    EXPECT_EQ(FixtureLogMessages(C.Bbs),
              std::vector<std::string>{"Wren Hall TIMED OUT, call ended"});
    // What he gets once he reads again: the screen and the end.
    std::string Got;
    char Buffer[4096];
    for (ssize_t N; (N = read(Ends[1], Buffer, sizeof Buffer)) > 0;) {
        Got.append(Buffer, static_cast<std::size_t>(N));
    }
    close(Ends[1]);
    const std::string Prompt = C.BackEnd == PortBackEnd::Uart ? "\r\n\r\n[Pause]" : "";
    EXPECT_TRUE(Got == Screen + Prompt + TimedOut)
        << Got.size() << " bytes, ending " << testing::PrintToString(Got.substr(Got.size() - 60));
}

// No warning within fifteen of the door's seconds (on a clock 50 times
// faster) when the limit is off, or when the setting is not whole seconds
// and the three minutes stand.
TEST(E2eLifecycleRemote, NoIdleLimitWhenOffOrUnreadable) {
    const char* Settings[] = {"0", "2x"};
    std::list<DoorCall> Calls;
    for (const char* Setting : Settings) {
        DoorCall& C = Calls.emplace_back();
        PrepareCall(C, true);
        C.Env = {{"QUORIX_IDLE_SECONDS", Setting},
                 {"QUORIX_IDLE_WARNING_SECONDS", "1"},
                 FastClockEnv(50)};
        ASSERT_TRUE(StartCall(C, {"V", "pause", "mark=<after>"}));
    }
    for (DoorCall& C : Calls) {
        ASSERT_TRUE(PtyWaitForOn(C.S, C.Caller, "[Pause]", WaitMs));
    }
    ASSERT_FALSE(PtyWaitForOn(Calls.front().S, Calls.front().Caller, "Are you", 300));
    auto C = Calls.begin();
    for (const char* Setting : Settings) {
        SCOPED_TRACE(Setting);
        PtySendOn(C->S, C->Caller, "x");
        PtyResult R = PtyFinish(C->S, WaitMs);
        EXPECT_EQ(R.ExitCode, 0);
        EXPECT_EQ(CallerOutput(*C), "\r\n\r\n[Pause]");
        EXPECT_NE(R.Output.find("<after>"), std::string::npos);
        ++C;
    }
}

TEST_P(E2eLifecycle, ScreensReachBothSidesUnchanged) {
    DoorCall C;
    PrepareCall(C, true);
    C.Bbs.DataFiles["NUVINTRO.ANS"] = "";
    // With the upper-case name gone, the door has to find the screen under its lower-case name.
    C.Bbs.DataFiles.erase("NUVFINAL.ANS");
    // The colour sequence, the byte 0xDB and "|01" must pass through untouched, while 0x1A ends
    // the screen and "hidden" is never sent.
    C.Bbs.DataFiles["nuvfinal.ans"] = "\x1b[1;31m\xdb|01Bye\r\n\x1a"
                                      "hidden";
    ASSERT_TRUE(StartCall(C, {"V", "mark=<go>", "intro", "final", "mark=<end>"}));
    PtyResult R = PtyFinish(C.S, WaitMs);
    EXPECT_EQ(R.ExitCode, 0);
    // Begins with a 0x1A although the intro file is empty; the one inside the final screen is not
    // sent.
    const std::string Shown = "\x1a\x1b[1;31m\xdb|01Bye\r\n";
    EXPECT_EQ(CallerOutput(C), Shown);
    // The local screen shows the same bytes (then, before the driver's next
    // line, the console's bright white of the intro).
    EXPECT_NE(R.Output.find("<go>\r\n" + Shown), std::string::npos) << R.Output;
}

TEST_P(E2eLifecycle, FinishDoorShowsTheCreditLineAndPauses) {
    DoorCall C;
    PrepareCall(C, true);
    C.Bbs.DataFiles["NUVFINAL.ANS"] = "Goodbye!\r\n";
    ASSERT_TRUE(StartCall(C, {"V", "finish", "mark=<after>"}));
    const std::string Shown = "Goodbye!\r\n" + std::string(CreditFirstHalf) +
                              std::string(CreditSecondHalf) + "\r\n\r\n[Pause]";
    ASSERT_TRUE(PtyWaitForOn(C.S, C.Caller, Shown, WaitMs));
    // The flag stays while the pause waits, and goes only once the key has let the door end.
    ASSERT_TRUE(PathExists(Flag(C)));
    PtySendOn(C.S, C.Caller, "x");
    PtyResult R = PtyFinish(C.S, WaitMs);
    EXPECT_EQ(R.ExitCode, 1);
    EXPECT_EQ(CallerOutput(C), Shown);
    EXPECT_EQ(R.Output.find("<after>"), std::string::npos);
    EXPECT_FALSE(PathExists(Flag(C)));
}

TEST(E2eLifecycleLocal, EndingsAndTheFlag) {
    struct Case {
        const char* What;
        char Mode;
        std::vector<std::string> Actions;
        bool FlagBefore;     // a flag left in DataDir by an earlier call
        const char* Missing; // a screen taken away, or ""
        int ExitCode;
        bool FlagAfter;
    };
    // In the second case mode C makes no flag of its own on a local call, yet its exit still
    // deletes one found there. The last two leave the flag because neither goes through the door's
    // own exit.
    const Case Cases[] = {
        {"ExitDoor deletes the flag", 'V', {"exit"}, false, "", 1, false},
        {"a local callback check removes an earlier flag", 'C', {"exit"}, true, "", 1, false},
        {"the application leaves its flag", 'N', {}, false, "", 0, true},
        {"a run-time error stop leaves the flag", 'V', {"intro"}, false, "NUVINTRO.ANS", 2, true},
    };
    for (const Case& K : Cases) {
        SCOPED_TRACE(K.What);
        DoorCall C;
        PrepareCall(C, false);
        if (K.FlagBefore) {
            C.Bbs.DataFiles["INUSE.FLG"] = "";
        }
        C.Bbs.DataFiles.erase(K.Missing);
        std::vector<std::string> Args = {std::string(1, K.Mode)};
        Args.insert(Args.end(), K.Actions.begin(), K.Actions.end());
        ASSERT_TRUE(StartCall(C, Args));
        PtyResult R = PtyFinish(C.S, WaitMs);
        EXPECT_EQ(R.ExitCode, K.ExitCode);
        EXPECT_EQ(PathExists(Flag(C)), K.FlagAfter);
        if (*K.Missing != 0) {
            EXPECT_NE(R.Output.find("Runtime error 2\r\n"), std::string::npos) << R.Output;
        }
    }
}

TEST(E2eLifecycleLocal, FlagInTheCurrentDirectoryOnly) {
    DoorCall C;
    PrepareCall(C, false);
    // The contents show a rewrite as well as a deletion: the exit may touch only the flag in
    // DataDir.
    WriteFileBytes(C.Bbs.Root + "INUSE.FLG", "other node");
    ASSERT_TRUE(StartCall(C, {"V", "exit"}));
    PtyResult R = PtyFinish(C.S, WaitMs);
    EXPECT_EQ(R.ExitCode, 1);
    EXPECT_FALSE(PathExists(Flag(C)));
    EXPECT_EQ(ReadFileBytes(C.Bbs.Root + "INUSE.FLG"), "other node");
}

} // namespace
