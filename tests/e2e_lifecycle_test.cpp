// The door call from start to end through the door's own pieces, run by the
// test driver: the start-up of each mode, INUSE.FLG, the screens, the carrier
// watch and the endings with their exit codes. The local screen is one
// pseudo-terminal, the caller a second one.
#include <gtest/gtest.h>
#include <regex>
#include <string>
#include <string_view>
#include <vector>

#include "shell/lifecycle.h"
#include "tests/door_call.h"

namespace {

QUORIX_OVER_BOTH_BACK_ENDS(E2eLifecycle);

constexpr int WaitMs = 5000;
const std::string LongName = "Bartholomew Fitzgerald Montgomery-Smythe III"; // 44 characters

void PrepareCall(DoorCall& C, bool Remote) {
    PrepareCall(C, Remote, LongName);
}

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
        EXPECT_EQ(R.Output, std::string(K.Console) + "<state remote:" + (K.Remote ? "1" : "0") +
                                " port:1 name:" + LongName.substr(0, 40) + ">\r\n");
        EXPECT_EQ(PathExists(Flag(C)), K.Flag);
        const std::string Log = FileOrNothing(C.Bbs.DataDir + "QUORIX.LOG");
        if (K.Applied) {
            // The whole name, not the first 40 characters.
            EXPECT_TRUE(std::regex_match(
                Log, std::regex("\\d\\d/\\d\\d/\\d{4} \\d\\d:\\d\\d " + LongName + " APPLIED\r\n")))
                << Log;
        } else {
            EXPECT_EQ(Log, "<none>");
        }
        EXPECT_EQ(CallerOutput(C), "");
    }
}

TEST_P(E2eLifecycle, CarrierLostWhileWaitingEndsTheCall) {
    for (const char* Wait : {"readline", "getkey", "pause"}) {
        SCOPED_TRACE(Wait);
        DoorCall C;
        PrepareCall(C, true);
        ASSERT_TRUE(StartCall(C, {"V", "mark=<go>", Wait, "mark=<after>"}));
        ASSERT_TRUE(PtyWaitFor(C.S, "<go>\r\n", WaitMs));
        ASSERT_TRUE(PathExists(Flag(C)));
        PtyCloseLine(C.S, C.Caller);
        PtyResult R = PtyFinish(C.S, WaitMs);
        EXPECT_EQ(R.ExitCode, 1);
        EXPECT_NE(R.Output.find("Carrier Lost\r\n"), std::string::npos) << R.Output;
        EXPECT_TRUE(R.Output.ends_with("\r\n" + AttributesBack));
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

TEST_P(E2eLifecycle, ScreensReachBothSidesUnchanged) {
    DoorCall C;
    PrepareCall(C, true);
    C.Bbs.DataFiles["NUVINTRO.ANS"] = "";
    C.Bbs.DataFiles.erase("NUVFINAL.ANS");
    C.Bbs.DataFiles["nuvfinal.ans"] = "\x1b[1;31m\xdb|01Bye\r\n\x1a"
                                      "hidden";
    ASSERT_TRUE(StartCall(C, {"V", "mark=<go>", "intro", "final", "mark=<end>"}));
    PtyResult R = PtyFinish(C.S, WaitMs);
    EXPECT_EQ(R.ExitCode, 0);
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
    WriteFileBytes(C.Bbs.Root + "INUSE.FLG", "other node");
    ASSERT_TRUE(StartCall(C, {"V", "exit"}));
    PtyResult R = PtyFinish(C.S, WaitMs);
    EXPECT_EQ(R.ExitCode, 1);
    EXPECT_FALSE(PathExists(Flag(C)));
    EXPECT_EQ(ReadFileBytes(C.Bbs.Root + "INUSE.FLG"), "other node");
}

} // namespace
