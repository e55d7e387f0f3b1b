// quorix-bench-answer: an applicant's 64 KiB answer file to the caller, from
// the caller's key to the last byte at his end: the door (waiting for the
// key at the port, then showing the answer file as a vote shows it, with no
// local screen) next to a program that reads the key and makes one write()
// of the same bytes. On a pty, on an inherited TCP connection (fd:K, telnet)
// and on a connection the door makes itself (connect:); the reference's TCP
// end, like the door's, sends without Nagle's delay. Each side runs as a
// program of its own, started afresh as a door is (this program again, with
// --door or --reference), and the runs of the two are taken in turn.
//
//     quorix-bench-answer [RUNS]      (default 100 runs of each)
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <string>
#include <string_view>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include "bench/bench_stats.h"
#include "bench/door_side.h"
#include "call/call.h"
#include "nuv/screens.h"
#include "platform/os/idle.h"
#include "serial/port.h"
#include "store/board.h"
#include "tests/support/tcp_pair.h"
#include "tests/support/temp_dir.h"

namespace {

using Clock = BenchClock;

enum class LineKind { Pty, Inherited, Connect };

const char* KindName(LineKind Kind) {
    return Kind == LineKind::Pty         ? "pty"
           : Kind == LineKind::Inherited ? "TCP, fd:K (telnet)"
                                         : "TCP, connect:";
}

// The caller's line of one run. DoorSetting is what the door's QUORIX_COM1
// says; the reference takes the same kind of end.
struct Line {
    LineKind Kind = LineKind::Pty;
    PtyPair Pty{};
    int DoorFd = -1;   // an inherited TCP end
    int Listener = -1; // where a connect: line dials
    int Port = 0;
    int Caller = -1; // the benchmark's end
};

Line OpenLine(LineKind Kind) {
    Line L;
    L.Kind = Kind;
    if (Kind == LineKind::Pty) {
        L.Pty = BenchOpenPty();
        L.Caller = L.Pty.Master;
    } else if (Kind == LineKind::Inherited) {
        int Ends[2];
        if (!TcpLoopbackPair(Ends)) {
            std::perror("loopback connection");
            std::exit(2);
        }
        L.DoorFd = Ends[0];
        L.Caller = Ends[1];
    } else {
        L.Listener = TcpLoopbackListener(TcpFamily::V4, L.Port);
        if (L.Listener < 0) {
            std::perror("loopback listener");
            std::exit(2);
        }
    }
    return L;
}

std::string DoorSetting(const Line& L) {
    switch (L.Kind) {
    case LineKind::Pty:
        return L.Pty.Slave;
    case LineKind::Inherited:
        return "fd:" + std::to_string(L.DoorFd);
    case LineKind::Connect:
        break;
    }
    return "connect:127.0.0.1:" + std::to_string(L.Port);
}

void CloseLine(Line& L) {
    for (int Fd : {L.Caller, L.DoorFd, L.Listener}) {
        if (Fd >= 0) {
            close(Fd);
        }
    }
}

// The reference's end of the line, from the door's setting: blocking, and
// on TCP without Nagle's delay, as the door sends.
int ReferenceEnd(const std::string& Setting) {
    int Fd = -1;
    if (Setting.starts_with("fd:")) {
        Fd = std::atoi(Setting.c_str() + 3);
        fcntl(Fd, F_SETFL, fcntl(Fd, F_GETFL) & ~O_NONBLOCK);
    } else if (Setting.starts_with("connect:")) {
        Fd = socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in Address{};
        Address.sin_family = AF_INET;
        Address.sin_port =
            htons(static_cast<std::uint16_t>(std::atoi(Setting.c_str() + Setting.rfind(':') + 1)));
        Address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        if (connect(Fd, reinterpret_cast<sockaddr*>(&Address), sizeof Address) != 0) {
            _exit(1);
        }
    } else {
        return open(Setting.c_str(), O_RDWR | O_NOCTTY);
    }
    int On = 1;
    setsockopt(Fd, IPPROTO_TCP, TCP_NODELAY, &On, sizeof On);
    return Fd;
}

// quorix-bench-answer --door SETTING DATADIR READY: waits for the key at the
// port, shows BENCH.USR from DATADIR as a vote shows an answer file, and
// ends once it has left.
int DoorMain(const std::string& Setting, const std::string& DataDir, int Ready) {
    Call C;
    C.Line = BenchBecomeDoor(nullptr, Setting);
    const Board B = BoardOf({.DataDir = DataDir});
    (void)!write(Ready, "r", 1);
    while (PortInputEmpty()) {
        IdleUntilInput();
    }
    PortReceive();
    ShowAnswerFile(B, C, "BENCH.USR");
    while (!PortOutputDrained()) {
        IdleWhileDraining();
    }
    PortClose();
    return 0;
}

// quorix-bench-answer --reference SETTING DATADIR READY: the bytes read
// before the key, then one write of them.
int ReferenceMain(const std::string& Setting, const std::string& DataDir, int Ready) {
    const std::string Bytes = ReadFileBytes(DataDir + "BENCH.USR");
    int Fd = ReferenceEnd(Setting);
    (void)!write(Ready, "r", 1);
    char Key;
    if (read(Fd, &Key, 1) != 1) {
        return 1;
    }
    return write(Fd, Bytes.data(), Bytes.size()) == static_cast<ssize_t>(Bytes.size()) ? 0 : 1;
}

const char* Self = nullptr;

// One run: the milliseconds from the key to the caller's last byte, or -1.
double AnswerRun(LineKind Kind, bool Door, const std::string& DataDir, const std::string& Bytes) {
    Line L = OpenLine(Kind);
    int Ready[2];
    if (pipe(Ready) != 0) {
        std::exit(2);
    }
    pid_t Child = fork();
    if (Child == 0) {
        close(Ready[0]);
        if (L.DoorFd >= 0) {
            // Inherited across the exec, as from a BBS.
            fcntl(L.DoorFd, F_SETFD, 0);
        }
        const std::string Setting = DoorSetting(L);
        const std::string ReadyFd = std::to_string(Ready[1]);
        execl(Self, Self, Door ? "--door" : "--reference", Setting.c_str(), DataDir.c_str(),
              ReadyFd.c_str(), static_cast<char*>(nullptr));
        _exit(127);
    }
    close(Ready[1]);
    if (Kind == LineKind::Connect) {
        L.Caller = TcpAcceptWithin(L.Listener, 5000);
    }
    char Byte;
    const bool Started = read(Ready[0], &Byte, 1) == 1 && L.Caller >= 0;
    close(Ready[0]);
    std::size_t Got = 0;
    Clock::time_point Last{};
    const auto Start = Clock::now();
    if (Started) {
        fcntl(L.Caller, F_SETFL, fcntl(L.Caller, F_GETFL) | O_NONBLOCK);
        (void)!write(L.Caller, "k", 1);
        Got = BenchDrain({L.Caller}, L.Caller, Bytes.size(), 10000, &Last);
    }
    int Status = 0;
    waitpid(Child, &Status, 0);
    CloseLine(L);
    const bool Ok = Got == Bytes.size() && WIFEXITED(Status) && WEXITSTATUS(Status) == 0;
    return Ok ? std::chrono::duration<double, std::milli>(Last - Start).count() : -1;
}

} // namespace

int main(int Argc, char** Argv) {
    if (Argc == 5 &&
        (std::string_view(Argv[1]) == "--door" || std::string_view(Argv[1]) == "--reference")) {
        const int Ready = std::atoi(Argv[4]);
        return std::string_view(Argv[1]) == "--door" ? DoorMain(Argv[2], Argv[3], Ready)
                                                     : ReferenceMain(Argv[2], Argv[3], Ready);
    }
    Self = Argv[0];
    const int Runs = Argc > 1 ? std::atoi(Argv[1]) : 100;
    if (Runs < 1) {
        std::fprintf(stderr, "usage: quorix-bench-answer [RUNS]\n");
        return 64;
    }
    TempDir Dir;
    // An answer file without 255s, so that the telnet line doubles none.
    const std::string Bytes = BenchAnsiScreen();
    WriteFileBytes(Dir / "BENCH.USR", Bytes);
    std::printf("A %zu-byte answer file to the caller, key to last byte, no local screen "
                "(%d runs of each in turn)\n",
                Bytes.size(), Runs);
    BenchPrintHeader();
    bool Failed = false;
    for (LineKind Kind : {LineKind::Connect, LineKind::Inherited, LineKind::Pty}) {
        BenchSeries Door{std::string("door, ") + KindName(Kind)};
        BenchSeries Reference{std::string("one write, ") + KindName(Kind)};
        BenchAlternate(
            Runs, [&] { return AnswerRun(Kind, true, Dir.Path(), Bytes); },
            [&] { return AnswerRun(Kind, false, Dir.Path(), Bytes); }, Door, Reference);
        Failed = BenchPrintComparison(Door, Reference, 1.1) || Failed;
    }
    return Failed ? 1 : 0;
}
