#pragma once
// A door call run by the test driver for the end-to-end tests: a fixture BBS,
// the local screen and keyboard on one pseudo-terminal and, for a remote call,
// the caller on a second one (port 1 at 2400 baud).
#include <string>
#include <vector>

#include "tests/support/fixture.h"
#include "tests/support/pty_run.h"
#include "tests/support/temp_dir.h"

struct DoorCall {
    TempDir Dir;
    FixtureBbs Bbs = FixtureDefault(Dir.Path());
    PtySession S;
    int Caller = -1; // the caller's line; -1 for a local call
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
    if (C.Caller >= 0) {
        Run.Env.push_back({"QUORIX_COM1", C.S.Lines[C.Caller].SlavePath});
    }
    return PtyStart(C.S, Run);
}

inline std::string CallerOutput(const DoorCall& C) {
    return C.Caller >= 0 ? C.S.Lines[C.Caller].Output : "";
}
