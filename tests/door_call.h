#pragma once
// A door call run by the test driver for the end-to-end tests: a fixture BBS,
// the local screen and keyboard on one pseudo-terminal and, for a remote call,
// the caller on a second one (port 1 at 2400 baud).
//
// The caller's line is served by the FOSSIL service, or by the built-in UART
// driver over the modelled UART. A suite whose door calls are to run over
// both back ends is declared once and its tests written with TEST_P:
//
//     QUORIX_OVER_BOTH_BACK_ENDS(E2eVoting);
//     TEST_P(E2eVoting, ...) { DoorCall C; ... }   // runs as .../Fossil and .../Uart
//
// Every DoorCall made inside such a test takes the test's back end; a plain
// TEST's door calls use the FOSSIL service. A test that sets QUORIX_COM<N>
// itself passes its line through PortSetting(C.BackEnd, Line).
#include <gtest/gtest.h>
#include <string>
#include <utility>
#include <vector>

#include "tests/support/back_ends.h"
#include "tests/support/fixture.h"
#include "tests/support/pty_run.h"
#include "tests/support/temp_dir.h"

struct DoorCall {
    PortBackEnd BackEnd = DoorCallBackEnd;
    TempDir Dir;
    FixtureBbs Bbs = FixtureDefault(Dir.Path());
    PtySession S;
    int Caller = -1; // the caller's line; -1 for a local call
    // Settings the door runs with besides the caller's line.
    std::vector<std::pair<std::string, std::string>> Env{};
};

inline void PrepareCall(DoorCall& C, bool Remote, const std::string& Name) {
    C.Bbs.ChainLines = FixtureChainLines(Name, 3, Remote ? 2400 : 0, 1);
    C.Bbs.PausePrompt = "[Pause]";
    if (Remote) {
        C.Caller = PtyOpenLine(C.S);
    }
}

inline bool StartCall(DoorCall& C, std::vector<std::string> Args) {
    FixtureWrite(C.Bbs);
    PtyRun Run = PtyCommand(QUORIX_DOOR_DRIVER, std::move(Args), C.Bbs.Root);
    Run.Env = C.Env;
    if (C.Caller >= 0) {
        Run.Env.push_back({"QUORIX_COM1", PortSetting(C.BackEnd, C.S.Lines[C.Caller].SlavePath)});
    }
    return PtyStart(C.S, Run);
}

inline std::string CallerOutput(const DoorCall& C) {
    return C.Caller >= 0 ? C.S.Lines[C.Caller].Output : "";
}
