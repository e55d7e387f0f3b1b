// quorix-bbs: a small telnet board around the door, for trying the door out
// and for the tests. It listens on 127.0.0.1 only, gives every caller a node
// of his own and runs quorix for him with his socket as the line:
//   quorix-bbs [--port N] [--nodes N] [--name TEXT] [--door PATH] [--charset C]
//              [BOARD-DIR]
// BOARD-DIR (default: the current directory) holds the board's QUORIX.CFG.
// Ctrl-C (SIGINT) or SIGTERM stops it: every call is hung up first.
#include <arpa/inet.h>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <netinet/in.h>
#include <poll.h>
#include <string>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

#include "platform/os/exit_chain.h"
#include "platform/os/files.h"
#include "platform/os/text_file.h"
#include "store/door_setup.h"
#include "tools/bbs_node.h"

namespace {

constexpr const char* Usage =
    "usage: quorix-bbs [--port N] [--nodes N] [--name TEXT] [--door PATH] [--charset C] "
    "[BOARD-DIR]\n"
    "  --port N    the telnet port on 127.0.0.1 (default 2323; 0: any free port)\n"
    "  --nodes N   callers at once (default 8)\n"
    "  --name TEXT the board's name for its callers\n"
    "  --door PATH the quorix program (default: the one beside quorix-bbs)\n"
    "  --charset C what callers' screens take: auto (default: UTF-8 for the terminal\n"
    "              types of Linux and macOS terminals, code page 437 for the rest),\n"
    "              utf8 or cp437\n"
    "  --sample DIR  write a fresh copy of the sample board Harbor Light into DIR\n"
    "              (new or empty) and run on it\n"
    "  --help      this text\n"
    "  --version   the version\n";

struct BbsArgs {
    int Port = 2323;
    int Nodes = 8;
    std::string Name = "QUORIX test board";
    std::string Door;
    std::string Dir = ".";
    BbsCharset Charset = BbsCharset::Auto;
    bool Help = false;
    bool Version = false;
    bool Sample = false; // Dir is to get a fresh sample board first
};

volatile std::sig_atomic_t Stop = 0;

void OnStop(int) {
    Stop = 1;
}
void OnChild(int) {}
void OnHangUp(int) {
    BbsNodeStopping = 1;
}

bool ParseNumber(const char* Text, int Max, int& Value) {
    char* End = nullptr;
    long N = std::strtol(Text, &End, 10);
    if (*Text == '\0' || *End != '\0' || N < 0 || N > Max) {
        return false;
    }
    Value = static_cast<int>(N);
    return true;
}

// "" when the command line is good; else what is wrong with it.
std::string ParseArgs(int Argc, char** Argv, BbsArgs& Args) {
    bool DirGiven = false;
    for (int I = 1; I < Argc; ++I) {
        std::string Arg = Argv[I];
        const bool Valued = Arg == "--port" || Arg == "--nodes" || Arg == "--name" ||
                            Arg == "--door" || Arg == "--charset" || Arg == "--sample";
        if (Valued && I + 1 >= Argc) {
            return Arg + " needs a value";
        }
        if (Arg == "--help" || Arg == "-h") {
            Args.Help = true;
        } else if (Arg == "--version") {
            Args.Version = true;
        } else if (Arg == "--port") {
            if (!ParseNumber(Argv[++I], 65535, Args.Port)) {
                return std::string("--port takes a number from 0 to 65535, not ") + Argv[I];
            }
        } else if (Arg == "--nodes") {
            if (!ParseNumber(Argv[++I], 255, Args.Nodes) || Args.Nodes == 0) {
                return std::string("--nodes takes a number from 1 to 255, not ") + Argv[I];
            }
        } else if (Arg == "--sample") {
            if (DirGiven) {
                return "--sample DIR takes the place of BOARD-DIR";
            }
            Args.Dir = Argv[++I];
            Args.Sample = DirGiven = true;
            if (Args.Name == BbsArgs{}.Name) {
                Args.Name = "Harbor Light";
            }
        } else if (Arg == "--name") {
            Args.Name = Argv[++I];
        } else if (Arg == "--door") {
            Args.Door = Argv[++I];
        } else if (Arg == "--charset") {
            const std::string Value = Argv[++I];
            if (Value == "auto") {
                Args.Charset = BbsCharset::Auto;
            } else if (Value == "utf8" || Value == "utf-8") {
                Args.Charset = BbsCharset::Utf8;
            } else if (Value == "cp437") {
                Args.Charset = BbsCharset::Cp437;
            } else {
                return "--charset takes auto, utf8 or cp437, not " + Value;
            }
        } else if (!DirGiven && !Arg.empty() && Arg[0] != '-') {
            Args.Dir = Arg;
            DirGiven = true;
        } else {
            return "unknown argument " + Arg;
        }
    }
    return "";
}

// This program's directory, ending in "/"; "" when it cannot be told.
std::string ProgramDir() {
    char Self[4096];
    ssize_t Size = ::readlink("/proc/self/exe", Self, sizeof Self - 1);
    if (Size <= 0) {
        return "";
    }
    std::string Path(Self, static_cast<std::size_t>(Size));
    return Path.substr(0, Path.rfind('/') + 1);
}

// The quorix program beside this one (an installed pair), or one directory
// up (the build tree, where the tools have their own directory).
std::string FindDoor() {
    const std::string Dir = ProgramDir();
    if (Dir.empty()) {
        return "";
    }
    for (const std::string& Candidate : {Dir + "quorix", Dir + "../quorix"}) {
        if (::access(Candidate.c_str(), X_OK) == 0) {
            return Candidate;
        }
    }
    return "";
}

// Writes a fresh sample board into Dir with quorix-sample: the one beside
// this program and the sample's screens where `make install` put them, or,
// in the build tree, the builder there and the source tree's sample/. False,
// with what went wrong on standard error, when it cannot.
bool MakeSample(const std::string& Dir) {
    const std::string Found = ProgramDir();
    const std::string Bin = Found.empty() ? "./" : Found;
    // Installed: bin/quorix-sample and share/quorix beside bin/.
    std::string Builder = Bin + "quorix-sample", Source = Bin + "../share/quorix";
    if (::access(Builder.c_str(), X_OK) != 0) {
        Builder = Bin + "../tests/quorix-sample";
        Source = QUORIX_SAMPLE_SOURCE;
    }
    if (::access(Builder.c_str(), X_OK) != 0) {
        std::fprintf(stderr, "quorix-bbs: no quorix-sample in %s to write the sample with\n",
                     Bin.c_str());
        return false;
    }
    pid_t Pid = ::fork();
    if (Pid == 0) {
        ::execl(Builder.c_str(), Builder.c_str(), Source.c_str(), Dir.c_str(), nullptr);
        _exit(127);
    }
    int Status = 0;
    while (Pid > 0 && ::waitpid(Pid, &Status, 0) < 0 && errno == EINTR) {
    }
    return Pid > 0 && WIFEXITED(Status) && WEXITSTATUS(Status) == 0;
}

// QUORIX.CFG's lines 7 to 12, as the board has them.
std::vector<std::string> BoardSettings() {
    TextFile Cfg = TextOpen("QUORIX.CFG", TextLineEnds::Any);
    for (int Line = 1; Line <= 6; ++Line) {
        TextSkipLine(Cfg);
    }
    std::vector<std::string> Settings;
    for (int Line = 7; Line <= 12 && !TextEof(Cfg); ++Line) {
        Settings.push_back(TextReadLine(Cfg));
    }
    return Settings;
}

int Listen(int Port, int& Actual) {
    int Fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    int On = 1;
    ::setsockopt(Fd, SOL_SOCKET, SO_REUSEADDR, &On, sizeof On);
    sockaddr_in Address{};
    Address.sin_family = AF_INET;
    Address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    Address.sin_port = htons(static_cast<std::uint16_t>(Port));
    socklen_t Size = sizeof Address;
    if (Fd < 0 || ::bind(Fd, reinterpret_cast<sockaddr*>(&Address), Size) != 0 ||
        ::listen(Fd, 16) != 0 ||
        ::getsockname(Fd, reinterpret_cast<sockaddr*>(&Address), &Size) != 0) {
        std::fprintf(stderr, "quorix-bbs: cannot listen on 127.0.0.1:%d: %s\n", Port,
                     std::strerror(errno));
        std::exit(1);
    }
    Actual = ntohs(Address.sin_port);
    return Fd;
}

void Handle(int Signal, void (*Handler)(int)) {
    struct sigaction Action {};
    Action.sa_handler = Handler;
    sigemptyset(&Action.sa_mask);
    ::sigaction(Signal, &Action, nullptr);
}

// A node's own process: its own session (no terminal, so the door has no
// local screen), the board's stop as a SIGHUP.
[[noreturn]] void RunNode(const BbsBoard& Board, int Node, int Fd) {
    ::setsid();
    Handle(SIGINT, SIG_DFL);
    Handle(SIGTERM, SIG_DFL);
    Handle(SIGCHLD, SIG_DFL);
    Handle(SIGHUP, OnHangUp);
    sigset_t None;
    sigemptyset(&None);
    ::sigprocmask(SIG_SETMASK, &None, nullptr);
    BbsRunCall(Board, Node, Fd);
    _exit(0);
}

void Refuse(int Fd, int Nodes) {
    const std::string Text = Nodes == 1 ? std::string("\r\nThe one node of this board is busy. "
                                                      "Please call again later.\r\n")
                                        : "\r\nAll " + std::to_string(Nodes) +
                                              " nodes of this board are busy. Please call again "
                                              "later.\r\n";
    (void)!::send(Fd, Text.data(), Text.size(), MSG_NOSIGNAL);
    ::close(Fd);
}

} // namespace

int main(int Argc, char** Argv) {
    // A tool's errors go where a script or a service manager sees them.
    HaltReportTo(HaltReport::StandardError, "quorix-bbs");
    BbsArgs Args;
    const std::string Wrong = ParseArgs(Argc, Argv, Args);
    if (!Wrong.empty()) {
        std::fprintf(stderr, "quorix-bbs: %s (quorix-bbs --help lists the options)\n",
                     Wrong.c_str());
        return 2;
    }
    if (Args.Help || Args.Version) {
        std::fputs(Args.Help ? Usage : "quorix-bbs " QUORIX_VERSION "\n", stdout);
        return 0;
    }
    if (Args.Door.empty()) {
        Args.Door = FindDoor();
    }
    if (Args.Door.empty() || ::access(Args.Door.c_str(), X_OK) != 0) {
        std::fprintf(stderr, "quorix-bbs: no quorix program found; give --door PATH\n");
        return 1;
    }
    if (Args.Door[0] != '/') {
        Args.Door = FileReportPath(Args.Door);
    }
    if (Args.Sample && !MakeSample(Args.Dir)) {
        return 1;
    }
    if (::chdir(Args.Dir.c_str()) != 0) {
        std::fprintf(stderr, "quorix-bbs: %s: %s\n", Args.Dir.c_str(), std::strerror(errno));
        return 1;
    }
    // The board must load as the door loads it; a fault stops here as it
    // would stop every call. This process never takes the node lock after
    // that: a lock file it had open would be shared by every node's process
    // after the fork, and flock() would not keep them apart.
    DoorSetup Setup = LoadDoorSetup();
    if (Setup.Files.Host.Kind != HostKind::Renegade) {
        // Its callers sign up in USERS.DAT; doors acting on another host's
        // users would never find them.
        std::fprintf(stderr, "quorix-bbs: the test board keeps its callers in USERS.DAT; "
                             "QUORIX_HOST must be unset or renegade\n");
        return 1;
    }
    if (Setup.Rules.NewUserLevel < 0 || Setup.Rules.NewUserLevel > 255) {
        std::fprintf(stderr,
                     "quorix-bbs: QUORIX.CFG line 9: the new-user level %d is no "
                     "security level (0 to 255)\n",
                     Setup.Rules.NewUserLevel);
        return 1;
    }
    BbsBoard Board;
    Board.Name = Args.Name;
    char Cwd[4096];
    Board.Root = ::getcwd(Cwd, sizeof Cwd) != nullptr ? std::string(Cwd) + "/" : "./";
    Board.Door = Args.Door;
    Board.Charset = Args.Charset;
    const ::Board& Files = Setup.Files;
    Board.Dirs = {Files.DataDir, Files.ScreenDir, Files.KeepDir, Files.HostSystemDir,
                  Files.HostDataDir};
    Board.Files = Files;
    Board.Rules = Setup.Rules;
    Board.Settings = BoardSettings();

    sigset_t Blocked, Waiting;
    sigemptyset(&Blocked);
    for (int Signal : {SIGINT, SIGTERM, SIGCHLD}) {
        sigaddset(&Blocked, Signal);
    }
    ::sigprocmask(SIG_BLOCK, &Blocked, &Waiting);
    Handle(SIGINT, OnStop);
    Handle(SIGTERM, OnStop);
    Handle(SIGCHLD, OnChild);
    ::signal(SIGPIPE, SIG_IGN);

    int Port = 0;
    const int Listener = Listen(Args.Port, Port);
    BbsLog("quorix-bbs: " + Board.Name + " in " + Board.Root +
           " on telnet 127.0.0.1:" + std::to_string(Port) + ", " + std::to_string(Args.Nodes) +
           (Args.Nodes == 1 ? " node" : " nodes") + "; Ctrl-C stops it");

    std::map<pid_t, int> Calls; // node process -> node number
    while (!Stop) {
        pollfd Wait{Listener, POLLIN, 0};
        int Ready = ::ppoll(&Wait, 1, nullptr, &Waiting);
        for (pid_t Pid; (Pid = ::waitpid(-1, nullptr, WNOHANG)) > 0;) {
            Calls.erase(Pid);
        }
        if (Ready <= 0 || Stop) {
            continue;
        }
        sockaddr_in Peer{};
        socklen_t PeerSize = sizeof Peer;
        int Fd = ::accept4(Listener, reinterpret_cast<sockaddr*>(&Peer), &PeerSize, SOCK_CLOEXEC);
        if (Fd < 0) {
            continue;
        }
        int Node = 1;
        std::vector<bool> Busy(static_cast<std::size_t>(Args.Nodes) + 1, false);
        for (const auto& [Pid, Number] : Calls) {
            Busy[static_cast<std::size_t>(Number)] = true;
        }
        while (Node <= Args.Nodes && Busy[static_cast<std::size_t>(Node)]) {
            ++Node;
        }
        if (Node > Args.Nodes) {
            BbsLog("quorix-bbs: a call turned away, every node is busy");
            Refuse(Fd, Args.Nodes);
            continue;
        }
        BbsLog("node " + std::to_string(Node) +
               ": call from 127.0.0.1:" + std::to_string(ntohs(Peer.sin_port)));
        std::fflush(nullptr);
        pid_t Pid = ::fork();
        if (Pid == 0) {
            ::close(Listener);
            RunNode(Board, Node, Fd);
        }
        ::close(Fd);
        if (Pid > 0) {
            Calls[Pid] = Node;
        }
    }

    ::close(Listener);
    BbsLog("quorix-bbs: stopping; hanging up " + std::to_string(Calls.size()) +
           (Calls.size() == 1 ? " call" : " calls"));
    for (const auto& [Pid, Node] : Calls) {
        // A node that has not made its session yet is not a group yet.
        if (::kill(-Pid, SIGHUP) != 0) {
            ::kill(Pid, SIGHUP);
        }
    }
    while (!Calls.empty()) {
        pid_t Pid = ::waitpid(-1, nullptr, 0);
        if (Pid > 0) {
            Calls.erase(Pid);
        } else if (errno != EINTR) {
            break;
        }
    }
    BbsLog("quorix-bbs: stopped");
    return 0;
}
