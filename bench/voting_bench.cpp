// quorix-bench-voting: many nodes voting at once, and the output of one long
// voting call.
//
//     quorix-bench-voting [NODES [ROUNDS]]   (default 16 nodes, 50 rounds)
//
// 1. Each round NODES voting calls run at the same time, each caller on his
//    own pty, on the same three applicants of a fresh NUV file; the figures
//    are the votes cast, the votes found in the records afterwards, the
//    votes lost, and the longest time one node waited for the node lock.
// 2. One voting call over 100 queued applicants with scripted keys: the
//    bytes that reached the caller and the write calls that carried them,
//    next to `cat` of the same bytes to a pty.
//
// The door runs as quorix-bench-node, the door with probes that count its
// writes to the line and report its longest lock wait.
#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <fstream>
#include <poll.h>
#include <sstream>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

#include "tests/support/fixture.h"
#include "tests/support/pty_pair.h"
#include "tests/support/temp_dir.h"
#include "tests/support/voting_nodes.h"

namespace {

struct NodeReport {
    long long LockWaitUs = 0;
    long long LineWrites = 0;
    long long LineBytes = 0;
};

std::vector<NodeReport> ReadReports(const std::string& Path) {
    std::vector<NodeReport> Reports;
    std::ifstream In(Path);
    NodeReport R;
    while (In >> R.LockWaitUs >> R.LineWrites >> R.LineBytes) {
        Reports.push_back(R);
    }
    return Reports;
}

int VotesCast(const VotingNodeCall& Call) {
    int Cast = 0;
    for (std::size_t I = 0; I < Call.Step; ++I) {
        Cast += Call.Steps[I].Before.starts_with("Vote ");
    }
    return Cast;
}

// cat of File to a fresh pty: its write calls (from /proc while it is a
// zombie) and its wall time.
struct CatFigures {
    long long Writes = -1;
    double Ms = 0;
};

CatFigures CatToPty(const std::string& File) {
    CatFigures F;
    PtyPair Pty = PtyPairOpen();
    if (Pty.Master < 0) {
        return F;
    }
    auto Start = std::chrono::steady_clock::now();
    pid_t Pid = fork();
    if (Pid == 0) {
        int Fd = open(Pty.Slave.c_str(), O_WRONLY | O_NOCTTY);
        dup2(Fd, 1);
        execlp("cat", "cat", File.c_str(), static_cast<char*>(nullptr));
        _exit(127);
    }
    char Buffer[65536];
    for (;;) {
        pollfd P{Pty.Master, POLLIN, 0};
        if (poll(&P, 1, 5) > 0) {
            (void)!read(Pty.Master, Buffer, sizeof Buffer);
        }
        siginfo_t Info{};
        if (waitid(P_PID, static_cast<id_t>(Pid), &Info, WEXITED | WNOHANG | WNOWAIT) == 0 &&
            Info.si_pid == Pid) {
            break;
        }
    }
    F.Ms =
        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - Start).count();
    std::ifstream Io("/proc/" + std::to_string(Pid) + "/io");
    std::string Key;
    long long Value = 0;
    while (Io >> Key >> Value) {
        if (Key == "syscw:") {
            F.Writes = Value;
        }
    }
    waitpid(Pid, nullptr, 0);
    close(Pty.Master);
    return F;
}

bool ManyNodes(int Nodes, int Rounds) {
    TempDir Dir;
    const std::string Reports = Dir / "reports.txt";
    VotingBoard Board = VotingBoardCreate(Dir.Path(), 3, Nodes);
    long long Cast = 0, Stored = 0, CallCount = 0, Stuck = 0;
    long long VotersLost = 0, CommentsLost = 0;
    auto Start = std::chrono::steady_clock::now();
    for (int Round = 0; Round < Rounds; ++Round) {
        FixtureWrite(Board.Bbs); // a fresh NUV file for every round
        std::vector<VotingNodeCall> Calls;
        for (int Node = 0; Node < Nodes; ++Node) {
            Calls.push_back(VotingNodeCallFor(Board, Node, Node));
        }
        VotingNodesRun(Board, Calls, QUORIX_BENCH_NODE, 120000, {{"QUORIX_BENCH_REPORT", Reports}});
        for (const VotingNodeCall& Call : Calls) {
            Cast += VotesCast(Call);
            Stuck += Call.ExitCode != 1;
            ++CallCount;
        }
        VotingTally Expected = VotingExpectedTally(Board, Nodes);
        for (const NuvRecord& R : FixtureReadApplicants(Board.Bbs)) {
            Stored += R.YesVotes + R.NoVotes + R.AbstainVotes;
            long long Voters = 0, Comments = 0;
            for (int V = 1; V <= NuvVoterCount; ++V) {
                Voters += !R.Voters[static_cast<std::size_t>(V)].empty();
            }
            for (int C = 1; C <= NuvCommentCount; ++C) {
                Comments += !R.Comments[static_cast<std::size_t>(C)].empty();
            }
            VotersLost += static_cast<long long>(Expected.Voters.size()) - Voters;
            CommentsLost -= Comments;
        }
        for (const auto& C : Expected.Comments) {
            CommentsLost += static_cast<long long>(C.size());
        }
    }
    double Seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - Start).count();
    std::vector<NodeReport> R = ReadReports(Reports);
    long long Slowest = 0;
    for (const NodeReport& N : R) {
        Slowest = std::max(Slowest, N.LockWaitUs);
    }
    std::printf("%d nodes x %d rounds: %lld voting calls in %.1f s (%lld did not end normally)\n",
                Nodes, Rounds, CallCount, Seconds, Stuck);
    std::printf("  votes cast      %lld\n", Cast);
    std::printf("  votes stored    %lld\n", Stored);
    std::printf("  votes lost      %lld   (goal: 0)\n", Cast - Stored);
    std::printf("  voters lost     %lld, comments lost %lld\n", VotersLost, CommentsLost);
    std::printf("  slowest wait for the node lock: %.2f ms (over %zu door runs)\n",
                static_cast<double>(Slowest) / 1000.0, R.size());
    return Cast == Stored && Stuck == 0;
}

bool OneLongCall() {
    TempDir Dir;
    const std::string Reports = Dir / "reports.txt";
    VotingBoard Board = VotingBoardCreate(Dir.Path(), 100, 1);
    std::vector<VotingNodeCall> Calls;
    Calls.push_back(VotingNodeCallFor(Board, 0, 0));
    VotingNodesRun(Board, Calls, QUORIX_BENCH_NODE, 120000, {{"QUORIX_BENCH_REPORT", Reports}});
    const std::string& Bytes = Calls[0].S->Lines[static_cast<std::size_t>(Calls[0].Line)].Output;
    std::vector<NodeReport> R = ReadReports(Reports);
    if (R.empty() || Calls[0].ExitCode != 1) {
        std::fprintf(stderr, "the long voting call did not end normally\n");
        return false;
    }
    WriteFileBytes(Dir / "caller.bytes", Bytes);
    CatFigures Cat = CatToPty(Dir / "caller.bytes");
    std::printf("\none voting call over 100 applicants, to a caller on a pty:\n");
    std::printf("  %-22s %12s %12s %14s\n", "", "bytes", "write calls", "bytes a write");
    std::printf("  %-22s %12zu %12lld %14.1f\n", "quorix /V", Bytes.size(), R[0].LineWrites,
                R[0].LineWrites > 0 ? static_cast<double>(R[0].LineBytes) / R[0].LineWrites : 0);
    std::printf("  %-22s %12zu %12lld %14.1f   (%.2f ms)\n", "cat of the same bytes", Bytes.size(),
                Cat.Writes, Cat.Writes > 0 ? static_cast<double>(Bytes.size()) / Cat.Writes : 0,
                Cat.Ms);
    std::printf("  (the door writes while it waits for each key, so its writes are one per "
                "screen at best)\n");
    return true;
}

} // namespace

int main(int Argc, char** Argv) {
    int Nodes = Argc > 1 ? std::atoi(Argv[1]) : 16;
    int Rounds = Argc > 2 ? std::atoi(Argv[2]) : 50;
    if (Nodes < 1 || Rounds < 1) {
        std::fprintf(stderr, "usage: quorix-bench-voting [NODES [ROUNDS]]\n");
        return 2;
    }
    bool Ok = ManyNodes(Nodes, Rounds);
    Ok = OneLongCall() && Ok;
    return Ok ? 0 : 1;
}
