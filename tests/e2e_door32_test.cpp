// DOOR32.SYS through the real binary: a board that writes no CHAIN.TXT names
// the caller's socket by its handle, and the door talks to the caller on it
// whatever QUORIX_COM1 says.
#include <gtest/gtest.h>

#include <string>
#include <unistd.h>
#include <vector>

#include "call/ending.h"
#include "platform/os/files.h"
#include "tests/support/door_session.h"

namespace {

constexpr int WaitMs = 10000;

const std::string Save = "\x1b[s";
const std::string Past = "\x1b[u\x1b[C";
const std::string Pause = "\r\n\r\n[P]";

TEST(E2eDoor32, AVotedInApplicantCallsBackOnTheSocketHandle) {
    DoorSession D;
    FixtureBbs& B = D.Bbs;
    B.ChainLines.clear();
    // Line 6 is the real name; the door knows the caller by his handle.
    B.Door32Lines = {"2",  "5", "115200", "Some BBS 3.19", "3", "Nora Q. Real", "Nora Quill", "10",
                     "60", "1", "2"};
    FixtureMarkerPrompts(B);
    B.Screens["NUVcheck.ANS"] = "] !@ $\r\n";
    B.DataFiles = {{"NUVINTRO.ANS", "Intro\r\n"},
                   {"NUVFINAL.ANS", "Bye\r\n"},
                   {"NORA_QUI.USR", "Answers of Nora\r\n"}};
    B.Users.push_back({.Name = "Nora Quill", .SecurityLevel = 20, .SecondLevel = 20});
    NuvRecord Nora = FixtureApplicant("Nora Quill");
    Nora.YesVotes = 3;
    Nora.Validated = true;
    B.Applicants = {Nora};
    ASSERT_TRUE(DoorSessionOnTelnet(D));
    FixtureWrite(B);

    PtyRun Run = PtyCommand(QUORIX_BINARY, {"/C"}, B.Root);
    Run.Env.push_back({"QUORIX_COM1", "/nonexistent/line"});
    Run.KeepFds.push_back({.ChildFd = 5, .ParentFd = D.DoorFd});
    ASSERT_TRUE(PtyStart(D.S, Run));
    close(D.DoorFd);
    D.DoorFd = -1;
    DoorSessionAt(D, Pause, "x");
    DoorSessionAt(D, Pause, "x");
    EXPECT_EQ(PtyFinish(D.S, WaitMs).ExitCode, 1);

    EXPECT_EQ(DoorSessionCallerBytes(D),
              Save + "Nora Quill\x1b[10D" + Past + " " + Save + "3" + Past + Save + "0" + Past +
                  " " + Save + Past + "\r\nP6" + Pause + "Bye\r\n" + std::string(CreditFirstHalf) +
                  std::string(CreditSecondHalf) + Pause);
    Nora.Closed = true;
    EXPECT_EQ(NuvDifference(FixtureReadApplicants(D.Bbs).at(0), Nora), "");
    EXPECT_EQ(ReadFileBytes(FileDiskPath(B.KeepDir + "NORA_QUI.USR")), "Answers of Nora\r\n");
    EXPECT_EQ(FixtureLogMessages(B),
              std::vector<std::string>{"Nora Quill CALLED BACK he is validated"});
    // A remote call made the flag, and its ending took it away again.
    EXPECT_FALSE(PathExists(B.DataDir + "INUSE.FLG"));
}

// No minutes left on line 9: a board that keeps no time writes 0, so the
// call has no limit and goes on past its first wait to its end; the open
// case stays as it was.
TEST(E2eDoor32, NoMinutesLeftIsNoLimit) {
    DoorSession D;
    FixtureBbs& B = D.Bbs;
    B.ChainLines.clear();
    B.Door32Lines = {"2", "5", "115200", "Some BBS 3.19", "3", "Nora Q. Real", "Nora Quill", "10",
                     "0", "1", "2"};
    FixtureMarkerPrompts(B);
    B.Screens["NUVcheck.ANS"] = "] !@ $\r\n";
    B.DataFiles = {{"NUVINTRO.ANS", "Intro\r\n"}, {"NUVFINAL.ANS", "Bye\r\n"}};
    B.Users.push_back({.Name = "Nora Quill"});
    B.Applicants = {FixtureApplicant("Nora Quill")};
    ASSERT_TRUE(DoorSessionOnTelnet(D));
    FixtureWrite(B);

    PtyRun Run = PtyCommand(QUORIX_BINARY, {"/C"}, B.Root);
    Run.KeepFds.push_back({.ChildFd = 5, .ParentFd = D.DoorFd});
    ASSERT_TRUE(PtyStart(D.S, Run));
    close(D.DoorFd);
    D.DoorFd = -1;
    DoorSessionAt(D, Pause, "x");
    DoorSessionAt(D, Pause, "x");
    EXPECT_EQ(PtyFinish(D.S, WaitMs).ExitCode, 1);

    EXPECT_EQ(DoorSessionCallerBytes(D),
              Save + "Nora Quill\x1b[10D" + Past + " " + Save + "0" + Past + Save + "0" + Past +
                  " " + Save + Past + "\r\nP7" + Pause + "Bye\r\n" + std::string(CreditFirstHalf) +
                  std::string(CreditSecondHalf) + Pause);
    EXPECT_EQ(NuvDifference(FixtureReadApplicants(D.Bbs).at(0), FixtureApplicant("Nora Quill")),
              "");
    EXPECT_TRUE(FixtureLogMessages(B).empty());
    EXPECT_FALSE(PathExists(B.DataDir + "INUSE.FLG"));
}

// DOOR32.SYS names a socket handle the BBS did not hand over: the call ends
// at once, as a lost carrier does, the local screen and the log naming the
// handle, rather than waiting in silence for a local key.
TEST(E2eDoor32, ASocketHandleNotOpenInTheDoorEndsTheCallSayingSo) {
    DoorSession D;
    FixtureBbs& B = D.Bbs;
    B.ChainLines.clear();
    B.Door32Lines = {"2",  "7", "115200", "Some BBS 3.19", "3", "Nora Q. Real", "Nora Quill", "10",
                     "60", "1", "2"};
    B.DataFiles = {{"NUVINTRO.ANS", "Intro\r\n"}, {"NUVFINAL.ANS", "Bye\r\n"}};
    B.Users.push_back({.Name = "Nora Quill"});
    B.Applicants = {FixtureApplicant("Nora Quill")};
    FixtureWrite(B);
    PtyRun Run = PtyCommand(QUORIX_BINARY, {"/C"}, B.Root);
    Run.Env.push_back({"QUORIX_COM1", "/nonexistent/line"});
    ASSERT_TRUE(PtyStart(D.S, Run));
    PtyResult R = PtyFinish(D.S, WaitMs);
    EXPECT_EQ(R.ExitCode, 1);
    const std::string Why = "Nora Quill on port 1: DOOR32.SYS names socket handle 7, which is not "
                            "open in the door; the call ends";
    EXPECT_NE(R.Output.find("No line for the caller\r\n" + Why + "\r\n"), std::string::npos)
        << R.Output;
    EXPECT_EQ(FixtureLogMessages(B), std::vector<std::string>{"No line for the caller: " + Why});
    EXPECT_EQ(NuvDifference(FixtureReadApplicants(B).at(0), FixtureApplicant("Nora Quill")), "");
    EXPECT_FALSE(PathExists(B.DataDir + "INUSE.FLG"));
}

} // namespace
