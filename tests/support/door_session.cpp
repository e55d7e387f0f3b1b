/*
 * Carries one door call from its setup to its scripted keys. A line function may first give the
 * caller a pty or a TCP connection; the start then writes the BBS and launches the program, and
 * the scripted steps follow. Caller and DoorFd hold the choice of line for the later functions, so
 * a line function has to run before the start.
 */
#include "tests/support/door_session.h"

#include "tests/support/tcp_pair.h"

#include <gtest/gtest.h>
#include <unistd.h>

namespace {

constexpr int WaitMs = 10000;

} // namespace

void DoorSessionOnPty(DoorSession& D) {
    D.Caller = PtyOpenLine(D.S);
}

bool DoorSessionOnTelnet(DoorSession& D) {
    int Ends[2];
    if (!TcpLoopbackPair(Ends)) {
        return false;
    }
    D.DoorFd = Ends[0];
    D.Caller = PtyWatchFd(D.S, Ends[1]);
    return true;
}

bool DoorSessionStart(DoorSession& D, const std::string& Program, const std::string& Mode) {
    FixtureWrite(D.Bbs);
    PtyRun Run = PtyCommand(Program, {Mode}, D.Bbs.Root);
    Run.Env = D.Env;
    // DoorFd is tested first because a telnet session sets Caller too, and its line has to be
    // named by descriptor.
    if (D.DoorFd >= 0) {
        Run.Env.push_back({"QUORIX_COM1", PortSetting(DoorCallBackEnd, "fd:5")});
        Run.KeepFds.push_back({.ChildFd = 5, .ParentFd = D.DoorFd});
    } else if (D.Caller >= 0) {
        Run.Env.push_back(
            {"QUORIX_COM1", PortSetting(DoorCallBackEnd,
                                        D.S.Lines[static_cast<std::size_t>(D.Caller)].SlavePath)});
    }
    bool Started = PtyStart(D.S, Run);
    // While this copy stayed open, the caller's end would see no end of connection when the door
    // exits.
    if (D.DoorFd >= 0) {
        close(D.DoorFd);
        D.DoorFd = -1;
    }
    return Started;
}

void DoorSessionAt(DoorSession& D, const std::string& Before, const std::string& Keys) {
    bool Shown = D.Caller >= 0 ? PtyWaitForOn(D.S, D.Caller, Before, WaitMs)
                               : PtyWaitFor(D.S, Before, WaitMs);
    ASSERT_TRUE(Shown) << "never shown: " << Before;
    ASSERT_TRUE(PtyWaitInputWait(D.S, WaitMs)) << "no input wait after: " << Before;
    if (D.Caller >= 0) {
        PtySendOn(D.S, D.Caller, Keys);
    } else {
        PtySend(D.S, Keys);
    }
}

std::string DoorSessionCallerBytes(const DoorSession& D) {
    return D.Caller >= 0 ? D.S.Lines[static_cast<std::size_t>(D.Caller)].Output : "";
}

std::string NuvDifference(NuvRecord A, NuvRecord B) {
    // A and B are copies, so encoding their fields into Image leaves the caller's records alone.
    NuvEncode(A);
    NuvEncode(B);
    for (std::size_t I = 0; I < NuvRecordSize; ++I) {
        if (A.Image[I] != B.Image[I]) {
            return "byte " + std::to_string(I) + ": " + std::to_string(A.Image[I]) + " not " +
                   std::to_string(B.Image[I]);
        }
    }
    return "";
}
