// Sockets without telnet through the real binary: a port set to
// connect:HOST:PORT, which the door dials itself (a board's socket doors
// listen for it, DOOR32.SYS naming no handle), and an inherited socket set
// as fd:K,raw. Every byte is data both ways; the same caller on plain fd:K
// is a telnet one.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <csignal>
#include <cstdio>
#include <fcntl.h>
#include <fstream>
#include <netinet/in.h>
#include <sstream>
#include <string>
#include <sys/file.h>
#include <sys/socket.h>
#include <unistd.h>
#include <vector>

#include "platform/os/files.h"
#include "tests/support/door_session.h"
#include "tests/support/run_detached.h"
#include "tests/support/tcp_pair.h"

namespace {

QUORIX_OVER_BOTH_BACK_ENDS(E2eRawSocket);

constexpr int WaitMs = 10000;

const std::string Save = "\x1b[s";
const std::string Back = "\x1b[u\x1b[C";
const std::string Pause = "\r\n\r\n[P]";

std::string Field(const std::string& Text) {
    return Save + Text + Back;
}

std::string TelnetDoubled(const std::string& Bytes) {
    std::string Out;
    for (char Ch : Bytes) {
        Out += Ch;
        if (Ch == '\xff') {
            Out += Ch;
        }
    }
    return Out;
}

// Newt Bright applies on port 1; the infoform and the final screen hold
// 255 bytes (a code page 437 NBSP) among their art.
void Prepare(DoorSession& D) {
    FixtureBbs& B = D.Bbs;
    B.ChainLines = FixtureChainLines("Newt Bright", 3, 2400, 1);
    FixtureMarkerPrompts(B);
    B.Screens["NUVINFO1.ANS"] = "Name: *\r\n\xff\xdb City\xff: *\r\n";
    B.Screens["NUVINFO2.ANS"] = "N=* C=*";
    B.DataFiles["NUVFINAL.ANS"] = "\xdb\xff\xff\xdb Bye\r\n";
    B.Users.push_back({.Name = "Newt Bright"});
}

// What the applicant is shown when he gives City; the bytes as the door means
// them, before any telnet doubling.
std::string Shown(const std::string& City) {
    return "Name: " + Field("Newt Bright") + "\r\n\xff\xdb City\xff: " + Field(City) +
           "\r\n\x1b[25;1fP9\x1b[25;1fP9" + std::string(23, ' ') + Pause +
           "\xdb\xff\xff\xdb Bye\r\n" + Pause;
}

TEST_P(E2eRawSocket, EveryByteIsDataAndAHangUpIsACarrierLoss) {
    enum class Line { Connect, ConnectByName, InheritedRaw, InheritedTelnet };
    struct Case {
        const char* What;
        Line Kind;
        bool Telnet;
        std::string City; // what the door reads of the caller's typing
    };
    // The caller types a 255 and a 251 before his answer and a doubled 255
    // inside it. Raw, these are keys the answer drops; to a telnet end they
    // are IAC WILL (eating the L) and an escaped 255.
    const std::string Typed = "\xff\xfb"
                              "Le\xff\xff"
                              "eds\r";
    const Case Cases[] = {
        {"connect:127.0.0.1:PORT, DOOR32.SYS without a handle", Line::Connect, false, "Leeds"},
        {"connect:localhost:PORT", Line::ConnectByName, false, "Leeds"},
        {"fd:5,raw", Line::InheritedRaw, false, "Leeds"},
        {"fd:5", Line::InheritedTelnet, true, "eeds"},
    };
    for (const Case& C : Cases) {
        SCOPED_TRACE(C.What);
        DoorSession D;
        Prepare(D);
        FixtureBbs& B = D.Bbs;
        const bool Connects = C.Kind == Line::Connect || C.Kind == Line::ConnectByName;
        int Listener = -1;
        int Ends[2] = {-1, -1};
        std::string Setting;
        if (Connects) {
            int Port = 0;
            Listener = TcpLoopbackListener(TcpFamily::V4, Port);
            ASSERT_GE(Listener, 0);
            Setting =
                std::string(C.Kind == Line::Connect ? "connect:127.0.0.1:" : "connect:localhost:") +
                std::to_string(Port);
        } else {
            ASSERT_TRUE(TcpLoopbackPair(Ends));
            Setting = C.Kind == Line::InheritedRaw ? "fd:5,raw" : "fd:5";
            D.Caller = PtyWatchFd(D.S, Ends[1]);
        }
        if (C.Kind == Line::Connect) {
            // As a board with socket doors writes it: telnet, handle -1.
            B.ChainLines.clear();
            B.Door32Lines = {
                "2",  "-1", "38400", "Some BBS 0.0.14", "3", "Newt Real", "Newt Bright", "10",
                "60", "1",  "1"};
        }
        FixtureWrite(B);
        PtyRun Run = PtyCommand(QUORIX_BINARY, {"/N"}, B.Root);
        Run.Env.push_back({"QUORIX_COM1", PortSetting(DoorCallBackEnd, Setting)});
        if (Ends[0] >= 0) {
            Run.KeepFds.push_back({.ChildFd = 5, .ParentFd = Ends[0]});
        }
        ASSERT_TRUE(PtyStart(D.S, Run));
        if (Ends[0] >= 0) {
            close(Ends[0]);
        }
        if (Connects) {
            const int Accepted = TcpAcceptWithin(Listener, WaitMs);
            close(Listener);
            ASSERT_GE(Accepted, 0) << "the door never connected";
            D.Caller = PtyWatchFd(D.S, Accepted);
        }
        const std::string Expected = Shown(C.City);
        const std::string Wire = C.Telnet ? TelnetDoubled(Expected) : Expected;
        // The city's field is open once its cursor save has gone out.
        DoorSessionAt(D, Wire.substr(0, Wire.find(Save, Wire.find("City")) + Save.size()), Typed);
        DoorSessionAt(D, Pause, "x");
        // At the last pause the caller's side hangs up.
        ASSERT_TRUE(PtyWaitForOn(D.S, D.Caller, Pause, WaitMs));
        ASSERT_TRUE(PtyWaitInputWait(D.S, WaitMs));
        PtyCloseLine(D.S, D.Caller);
        PtyResult R = PtyFinish(D.S, WaitMs);

        EXPECT_EQ(R.ExitCode, 1);
        EXPECT_NE(R.Output.find("Carrier Lost\r\n"), std::string::npos);
        EXPECT_TRUE(DoorSessionCallerBytes(D) == Wire)
            << "caller got:\n"
            << testing::PrintToString(DoorSessionCallerBytes(D)) << "\nnot:\n"
            << testing::PrintToString(Wire);
        EXPECT_EQ(ReadFileBytes(B.DataDir + "Newt_Bri.USR"),
                  "N=" + Field("Newt Bright") + " C=" + Field(C.City));
        EXPECT_EQ(FixtureLogMessages(B), (std::vector<std::string>{
                                             "Newt Bright APPLIED",
                                             "Newt Bright DROPPED CARRIER",
                                         }));
    }
}

// A remote call whose line cannot be had - a connection refused, a device
// that is not there - ends at once as a lost carrier does, the local screen
// and the log saying why; with no local screen, standard error says it.
TEST_P(E2eRawSocket, ALineThatCannotBeHadEndsTheCallSayingWhy) {
    int Port = 0;
    close(TcpLoopbackListener(TcpFamily::V4, Port));
    const std::string Address = "127.0.0.1:" + std::to_string(Port);
    struct Case {
        std::string Setting;
        std::string Why;
    };
    const Case Cases[] = {
        {"connect:" + Address,
         "QUORIX_COM1: cannot connect to " + Address + ": Connection refused"},
        {"/nonexistent/line", "QUORIX_COM1=" + PortSetting(DoorCallBackEnd, "/nonexistent/line") +
                                  ": No such file or directory"},
    };
    for (const Case& C : Cases) {
        SCOPED_TRACE(C.Setting);
        const std::string Said =
            "No line for the caller\r\nNewt Bright on port 1: " + C.Why + "; the call ends\r\n";
        DoorSession D;
        Prepare(D);
        FixtureWrite(D.Bbs);
        PtyRun Door = PtyCommand(QUORIX_BINARY, {"/N"}, D.Bbs.Root);
        Door.Env.push_back({"QUORIX_COM1", PortSetting(DoorCallBackEnd, C.Setting)});
        ASSERT_TRUE(PtyStart(D.S, Door));
        PtyResult Ended = PtyFinish(D.S, WaitMs);
        EXPECT_EQ(Ended.ExitCode, 1);
        EXPECT_NE(Ended.Output.find(Said), std::string::npos) << Ended.Output;
        EXPECT_EQ(FixtureLogMessages(D.Bbs),
                  (std::vector<std::string>{"Newt Bright APPLIED",
                                            "No line for the caller: Newt Bright on port 1: " +
                                                C.Why + "; the call ends"}));
        EXPECT_FALSE(PathExists(D.Bbs.DataDir + "Newt_Bri.USR"));
        EXPECT_FALSE(PathExists(D.Bbs.DataDir + "INUSE.FLG"));

        DetachedResult Detached =
            RunDetached({QUORIX_BINARY,
                         {"/V"},
                         D.Bbs.Root,
                         {{"QUORIX_COM1", PortSetting(DoorCallBackEnd, C.Setting)}}});
        EXPECT_EQ(Detached.ExitCode, 1);
        EXPECT_NE(Detached.Err.find("No line for the caller\nNewt Bright on port 1: " + C.Why),
                  std::string::npos)
            << Detached.Err;
    }
}

// The connections to Port (network byte order) that wait for an answer
// (SYN_SENT in /proc/net/tcp).
int Dialling(std::uint16_t Port) {
    std::ifstream Table("/proc/net/tcp");
    std::string Line;
    std::getline(Table, Line);
    char Want[8];
    std::snprintf(Want, sizeof Want, ":%04X", ntohs(Port));
    int Count = 0;
    while (std::getline(Table, Line)) {
        std::istringstream Fields(Line);
        std::string Slot, Local, Remote, State;
        Fields >> Slot >> Local >> Remote >> State;
        Count += Remote.ends_with(Want) && State == "02";
    }
    return Count;
}

// A voting call whose connect: line takes its time to answer (the board's
// listener has its queue full): the door dials outside the node lock, so
// another node takes the lock meanwhile. The call is then ended.
TEST(E2eConnectLine, TheNodeLockIsFreeWhileTheLineIsDialled) {
    const int Listener = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    ASSERT_GE(Listener, 0);
    sockaddr_in Address{};
    Address.sin_family = AF_INET;
    Address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ASSERT_EQ(::bind(Listener, reinterpret_cast<sockaddr*>(&Address), sizeof Address), 0);
    ASSERT_EQ(::listen(Listener, 0), 0);
    socklen_t Size = sizeof Address;
    ASSERT_EQ(::getsockname(Listener, reinterpret_cast<sockaddr*>(&Address), &Size), 0);
    // Two connections nobody accepts fill the queue: the door's is not
    // answered.
    int Fillers[2];
    for (int& Filler : Fillers) {
        Filler = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
        ::connect(Filler, reinterpret_cast<sockaddr*>(&Address), sizeof Address);
    }
    ::usleep(100000);
    DoorSession D;
    FixtureBbs& B = D.Bbs;
    B.ChainLines = FixtureChainLines("Wren Hall", 3, 2400, 1);
    B.Users.push_back({.Name = "Wren Hall", .SecurityLevel = 50});
    FixtureWrite(B);
    PtyRun Run = PtyCommand(QUORIX_BINARY, {"/V"}, B.Root);
    Run.Env.push_back(
        {"QUORIX_COM1", "connect:127.0.0.1:" + std::to_string(ntohs(Address.sin_port))});
    const int Before = Dialling(Address.sin_port);
    ASSERT_TRUE(PtyStart(D.S, Run));
    // The door is dialling once one more connection to the port waits for
    // its answer.
    bool Dials = false;
    for (int Try = 0; Try < 500 && !Dials; ++Try) {
        Dials = Dialling(Address.sin_port) > Before;
        if (!Dials) {
            ::usleep(10000);
        }
    }
    ASSERT_TRUE(Dials) << "the door never dialled";

    const int Lock = ::open((B.DataDir + "QUORIX.LCK").c_str(), O_RDWR | O_CLOEXEC);
    ASSERT_GE(Lock, 0);
    bool Taken = false;
    for (int Try = 0; Try < 200 && !Taken; ++Try) {
        Taken = ::flock(Lock, LOCK_EX | LOCK_NB) == 0;
        if (!Taken) {
            ::usleep(10000);
        }
    }
    EXPECT_TRUE(Taken) << "the node lock was held while the line was dialled";
    ::flock(Lock, LOCK_UN);
    ::close(Lock);
    // Still dialling: the line has not answered.
    EXPECT_GT(Dialling(Address.sin_port), Before);
    ::kill(D.S.Pid, SIGKILL);
    PtyFinish(D.S, WaitMs);
    for (int Filler : Fillers) {
        ::close(Filler);
    }
    ::close(Listener);
}

} // namespace
