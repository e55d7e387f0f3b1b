#pragma once
// One door call through the real binary for the end-to-end tests of the
// workflows: a fixture BBS, the local screen on a pseudo-terminal, and the
// caller on a second pty, on a telnet connection or at the local keyboard.
// Keys are typed once the door has shown what comes before its wait and is
// blocked waiting, so the purge at the start of every wait never eats them.
#include <string>
#include <utility>
#include <vector>

#include "tests/support/back_ends.h"
#include "tests/support/fixture.h"
#include "tests/support/pty_run.h"
#include "tests/support/temp_dir.h"

struct DoorSession {
    TempDir Dir;
    FixtureBbs Bbs = FixtureDefault(Dir.Path());
    PtySession S;
    int Caller = -1; // -1: a local call
    int DoorFd = -1; // the door's end of a telnet connection, passed as fd:5
    // More of the door's environment (QUORIX_IDLE_SECONDS, QUORIX_HOST, ...).
    std::vector<std::pair<std::string, std::string>> Env{};
};

// The caller on a pty of his own (QUORIX_COM1 names it).
void DoorSessionOnPty(DoorSession& D);
// The caller on a TCP connection on the loopback whose door end is handed
// over as descriptor 5 (QUORIX_COM1=fd:5).
bool DoorSessionOnTelnet(DoorSession& D);
// Writes the BBS and starts Program with Mode in the BBS directory; the
// caller's line is served by the back end of the test that runs now.
bool DoorSessionStart(DoorSession& D, const std::string& Program, const std::string& Mode);
// Waits until Before has reached the caller (the local screen for a local
// call) and the door waits for input, then types Keys.
void DoorSessionAt(DoorSession& D, const std::string& Before, const std::string& Keys);
// Everything the caller has received.
std::string DoorSessionCallerBytes(const DoorSession& D);

// Two NUV records compared by their first differing byte ("" when they are
// the same), so that a failure does not print 4686 bytes.
std::string NuvDifference(NuvRecord A, NuvRecord B);
