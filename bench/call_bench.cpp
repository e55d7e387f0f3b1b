// quorix-bench-call: one scripted voting call from the door's start to its
// end - five applicants, each with his answer file, a vote and a comment
// question, the pauses between, the results and the closing screen - with
// the caller on a TCP connection, next to the same call on a Unix socket,
// where every wait for the line is answered at once: the door's own work
// and the script's. The caller types each answer as soon as its prompt has
// come and the door waits for it (a key sent sooner would be thrown away
// by the wait's start). On TCP the door either dials the caller itself
// (connect:, as under ENiGMA½'s socket doors) or inherits the connection
// (fd:K,raw). The door runs with no local screen, started afresh each time;
// the runs of the three are taken in turn.
//
//     quorix-bench-call [RUNS]      (default 20 runs of each)
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <poll.h>
#include <string>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

#include "bench/bench_stats.h"
#include "tests/support/pty_run.h"
#include "tests/support/tcp_pair.h"
#include "tests/support/temp_dir.h"
#include "tests/support/voting_nodes.h"

namespace {

using Clock = std::chrono::steady_clock;

constexpr int Applicants = 5;
constexpr int LimitMs = 10000;

enum class LineKind { Connect, Inherited, Unix };

const char* KindName(LineKind Kind) {
    return Kind == LineKind::Connect     ? "door, TCP, connect:"
           : Kind == LineKind::Inherited ? "door, TCP, fd:3,raw"
                                         : "door, Unix socket, fd:3,raw";
}

// What the caller's end has received so far; false once the line has ended.
bool ReadSome(int Fd, std::string& Got, int TimeoutMs) {
    pollfd Wait{Fd, POLLIN, 0};
    if (poll(&Wait, 1, TimeoutMs) <= 0) {
        return true;
    }
    char Buffer[65536];
    ssize_t N = read(Fd, Buffer, sizeof Buffer);
    if (N > 0) {
        Got.append(Buffer, static_cast<std::size_t>(N));
        return true;
    }
    return N < 0 && (errno == EAGAIN || errno == EINTR);
}

struct Script {
    std::string NodeDir;
    std::vector<VotingNodeStep> Steps;
    std::string NuvFile;
    std::string NuvBytes;
    std::string LogFile;
};

// One call: the milliseconds from the door's start to its end, or -1.
double CallRun(const char* Program, const Script& S, LineKind Kind) {
    WriteFileBytes(S.NuvFile, S.NuvBytes);
    std::remove(S.LogFile.c_str());
    int Listener = -1;
    int Port = 0;
    int Ends[2] = {-1, -1};
    std::string Setting = "fd:3,raw";
    if (Kind == LineKind::Connect) {
        Listener = TcpLoopbackListener(TcpFamily::V4, Port);
        Setting = "connect:127.0.0.1:" + std::to_string(Port);
    } else if (Kind == LineKind::Inherited) {
        TcpLoopbackPair(Ends);
    } else {
        socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, Ends);
    }
    const auto Start = Clock::now();
    pid_t Door = fork();
    if (Door == 0) {
        setsid();
        int Null = open("/dev/null", O_RDWR);
        dup2(Null, 0);
        dup2(Null, 1);
        dup2(Null, 2);
        if (Ends[0] >= 0) {
            dup2(Ends[0], 3);
        }
        if (chdir(S.NodeDir.c_str()) != 0) {
            _exit(126);
        }
        setenv("QUORIX_COM1", Setting.c_str(), 1);
        setenv("LC_ALL", "C", 1);
        execl(Program, Program, "/V", static_cast<char*>(nullptr));
        _exit(127);
    }
    int Caller = Ends[1];
    if (Ends[0] >= 0) {
        close(Ends[0]);
    }
    if (Kind == LineKind::Connect) {
        Caller = TcpAcceptWithin(Listener, LimitMs);
        close(Listener);
    }
    bool Ok = Caller >= 0;
    std::string Got;
    std::size_t Seen = 0;
    const auto Deadline = Start + std::chrono::milliseconds(LimitMs);
    for (const VotingNodeStep& Step : S.Steps) {
        // The prompt, then the door blocked waiting, seen twice a little apart.
        std::size_t At;
        while (Ok && (At = Got.find(Step.Before, Seen)) == std::string::npos) {
            Ok = ReadSome(Caller, Got, 1) && Clock::now() < Deadline;
        }
        if (!Ok) {
            break;
        }
        Seen = At + Step.Before.size();
        for (int Waiting = 0; Ok && Waiting < 2;) {
            Waiting = PtyBlockedInPoll(Door) ? Waiting + 1 : 0;
            Ok = ReadSome(Caller, Got, 0) && Clock::now() < Deadline;
            if (Waiting < 2) {
                usleep(50);
            }
        }
        Ok = Ok && write(Caller, Step.Keys.data(), Step.Keys.size()) ==
                       static_cast<ssize_t>(Step.Keys.size());
    }
    // The rest until the door lets the line go.
    while (Ok && ReadSome(Caller, Got, 5) && Clock::now() < Deadline) {
    }
    if (Caller >= 0) {
        close(Caller);
    }
    int Status = 0;
    waitpid(Door, &Status, 0);
    const auto End = Clock::now();
    // Finish at the end of the script exits with 1, as a voting call does.
    Ok = Ok && WIFEXITED(Status) && WEXITSTATUS(Status) == 1;
    return Ok ? std::chrono::duration<double, std::milli>(End - Start).count() : -1;
}

} // namespace

int main(int Argc, char** Argv) {
    const int Runs = Argc > 1 ? std::atoi(Argv[1]) : 20;
    if (Runs < 1) {
        std::fprintf(stderr, "usage: quorix-bench-call [RUNS]\n");
        return 64;
    }
    TempDir Dir;
    const VotingBoard Board = VotingBoardCreate(Dir.Path(), Applicants, 1);
    const VotingNodeCall Call = VotingNodeCallFor(Board, 0, 0);
    Script S;
    S.NodeDir = Board.Bbs.Root + "NODE1/";
    S.Steps = Call.Steps;
    S.NuvFile = Board.Bbs.DataDir + "quorix.DAT";
    S.NuvBytes = ReadFileBytes(S.NuvFile);
    S.LogFile = Board.Bbs.DataDir + "QUORIX.LOG";
    int Pauses = 0;
    for (const VotingNodeStep& Step : S.Steps) {
        Pauses += Step.Before == "[P]";
    }
    std::printf("A scripted voting call, %d applicants, %zu answers of which %d pauses, start "
                "to end (%d runs of each in turn)\n",
                Applicants, S.Steps.size(), Pauses, Runs);
    BenchSeries Connect{KindName(LineKind::Connect)};
    BenchSeries Inherited{KindName(LineKind::Inherited)};
    BenchSeries Unix{KindName(LineKind::Unix)};
    BenchAlternateAll(Runs,
                      {{[&] { return CallRun(QUORIX_BINARY, S, LineKind::Connect); }, &Connect},
                       {[&] { return CallRun(QUORIX_BINARY, S, LineKind::Inherited); }, &Inherited},
                       {[&] { return CallRun(QUORIX_BINARY, S, LineKind::Unix); }, &Unix}});
    BenchPrintHeader();
    bool Failed = BenchPrintComparison(Connect, Unix, 1.5);
    Failed = BenchPrintComparison(Inherited, Unix, 1.5) || Failed;
    return Failed ? 1 : 0;
}
