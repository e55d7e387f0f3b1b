#include "tests/support/pty_run.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <fstream>
#include <linux/close_range.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

namespace {

using Clock = std::chrono::steady_clock;

// Sleep taken when every watched descriptor reports a hang-up and none has
// data: a pty master whose slave nobody holds (the program has closed its
// terminal, or is ending) does so at once, and the loop must not spin on it.
constexpr useconds_t HangUpPauseUs = 200;

int MsLeft(Clock::time_point Deadline) {
    auto Left = std::chrono::duration_cast<std::chrono::milliseconds>(Deadline - Clock::now());
    return static_cast<int>(std::max<long long>(0, Left.count()));
}

Clock::time_point DeadlineAfter(int Ms) {
    return Clock::now() + std::chrono::milliseconds(std::max(0, Ms));
}

void SetNonBlocking(int Fd) {
    int Flags = fcntl(Fd, F_GETFL);
    if (Flags >= 0) {
        fcntl(Fd, F_SETFL, Flags | O_NONBLOCK);
    }
}

// A new pty pair: the master (non-blocking, close-on-exec) and the slave's
// path. -1 on failure.
int OpenMaster(std::string& SlavePath) {
    int Master = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (Master < 0) {
        return -1;
    }
    char Name[128];
    if (grantpt(Master) != 0 || unlockpt(Master) != 0 ||
        ptsname_r(Master, Name, sizeof Name) != 0) {
        close(Master);
        return -1;
    }
    SlavePath = Name;
    SetNonBlocking(Master);
    return Master;
}

void MakeRaw(int Fd) {
    termios Mode{};
    if (tcgetattr(Fd, &Mode) == 0) {
        cfmakeraw(&Mode);
        tcsetattr(Fd, TCSANOW, &Mode);
    }
}

void Reap(PtySession& S) {
    if (S.Exited || S.Pid <= 0) {
        return;
    }
    int Status = 0;
    if (waitpid(S.Pid, &Status, WNOHANG) == S.Pid) {
        S.Exited = true;
        S.Status = Status;
    }
}

enum class ReadEnd { More, Drained, Ended };

// Reads everything available on Fd into Out. Ended: the other side has gone
// (EOF, or EIO on a pty master whose slave is closed by everyone).
ReadEnd ReadAvailable(int Fd, std::string& Out) {
    char Buffer[4096];
    for (;;) {
        ssize_t Got = read(Fd, Buffer, sizeof Buffer);
        if (Got > 0) {
            Out.append(Buffer, static_cast<std::size_t>(Got));
            continue;
        }
        if (Got < 0 && errno == EINTR) {
            continue;
        }
        if (Got < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            return ReadEnd::Drained;
        }
        return ReadEnd::Ended;
    }
}

// One round of waiting: up to WaitMs for output on the local screen or a
// line, everything available read.
void Pump(PtySession& S, int WaitMs) {
    Reap(S);
    // Only after the program has ended does a closed slave mean that
    // everything it wrote has been read.
    bool WasExited = S.Exited;
    std::vector<pollfd> Polls;
    std::vector<int> Owners; // -1 the screen, else the line's index
    if (S.Master >= 0 && !S.ScreenEnded) {
        Polls.push_back({S.Master, POLLIN, 0});
        Owners.push_back(-1);
    }
    for (std::size_t I = 0; I < S.Lines.size(); ++I) {
        if (S.Lines[I].Fd >= 0 && !S.Lines[I].Ended) {
            Polls.push_back({S.Lines[I].Fd, POLLIN, 0});
            Owners.push_back(static_cast<int>(I));
        }
    }
    if (Polls.empty()) {
        if (!WasExited && WaitMs > 0) {
            usleep(static_cast<useconds_t>(std::min(WaitMs, 20)) * 1000);
        }
        return;
    }
    int Ready = poll(Polls.data(), Polls.size(), WaitMs);
    if (Ready <= 0) {
        return;
    }
    bool GotData = false;
    for (std::size_t P = 0; P < Polls.size(); ++P) {
        if (Polls[P].revents == 0) {
            continue;
        }
        if (Owners[P] < 0) {
            std::size_t Before = S.Output.size();
            ReadEnd End = ReadAvailable(S.Master, S.Output);
            GotData = GotData || S.Output.size() > Before;
            if (End == ReadEnd::Ended && WasExited) {
                S.ScreenEnded = true;
            }
        } else {
            PtyLine& Line = S.Lines[static_cast<std::size_t>(Owners[P])];
            std::size_t Before = Line.Output.size();
            ReadEnd End = ReadAvailable(Line.Fd, Line.Output);
            GotData = GotData || Line.Output.size() > Before;
            if (End == ReadEnd::Ended && (!Line.IsPty || WasExited)) {
                Line.Ended = true;
            }
        }
    }
    if (!GotData && WaitMs > 0) {
        usleep(HangUpPauseUs);
    }
}

// Done: the program has ended and the local screen is drained.
bool AllRead(const PtySession& S) {
    return S.Exited && (S.ScreenEnded || S.Master < 0);
}

void SendAll(PtySession& S, int Fd, std::string_view Bytes) {
    auto Deadline = DeadlineAfter(10000);
    while (!Bytes.empty() && Fd >= 0) {
        // A socket whose other end has gone must not kill the test with
        // SIGPIPE; anything that is no socket is written as usual.
        ssize_t Put = send(Fd, Bytes.data(), Bytes.size(), MSG_NOSIGNAL);
        if (Put < 0 && errno == ENOTSOCK) {
            Put = write(Fd, Bytes.data(), Bytes.size());
        }
        if (Put > 0) {
            Bytes.remove_prefix(static_cast<std::size_t>(Put));
            continue;
        }
        if (Put < 0 && errno == EINTR) {
            continue;
        }
        if (Put < 0 && (errno == EAGAIN || errno == EWOULDBLOCK) && MsLeft(Deadline) > 0) {
            // Keep reading meanwhile so a program that writes while we
            // type cannot block us both.
            Pump(S, 10);
            continue;
        }
        std::fprintf(stderr, "pty_run: cannot send %zu bytes: %s\n", Bytes.size(),
                     std::strerror(errno));
        return;
    }
}

void KillProgram(PtySession& S) {
    if (S.Pid <= 0 || S.Exited) {
        return;
    }
    // The program leads its own session and process group.
    kill(-S.Pid, SIGKILL);
    kill(S.Pid, SIGKILL);
    int Status = 0;
    while (waitpid(S.Pid, &Status, 0) < 0 && errno == EINTR) {
    }
    S.Exited = true;
    S.Status = Status;
}

std::string ResolveProgram(const std::string& Program, const std::string& Path) {
    if (Program.find('/') != std::string::npos) {
        return Program;
    }
    std::size_t Start = 0;
    while (Start <= Path.size()) {
        std::size_t End = Path.find(':', Start);
        if (End == std::string::npos) {
            End = Path.size();
        }
        std::string Dir = Path.substr(Start, End - Start);
        std::string Candidate = (Dir.empty() ? "." : Dir) + "/" + Program;
        if (access(Candidate.c_str(), X_OK) == 0) {
            return Candidate;
        }
        Start = End + 1;
    }
    return Program;
}

int ChildErrorPipe = -1;

// Tells the parent which step of the start failed and why.
[[noreturn]] void Fail(int Step) {
    int Report[2] = {Step, errno};
    ssize_t Ignored = write(ChildErrorPipe, Report, sizeof Report);
    (void)Ignored;
    _exit(127);
}

// The child's side, between fork and exec: only async-signal-safe calls.
[[noreturn]] void StartChild(const PtyRun& Run, const char* SlavePath, const char* Program,
                             char* const* Argv, char* const* Envp, int ErrorPipe) {
    ChildErrorPipe = ErrorPipe;
    sigset_t None;
    sigemptyset(&None);
    sigprocmask(SIG_SETMASK, &None, nullptr);
    for (int Sig : {SIGPIPE, SIGINT, SIGQUIT, SIGTERM, SIGHUP, SIGCHLD, SIGTTOU, SIGTTIN}) {
        signal(Sig, SIG_DFL);
    }
    if (setsid() < 0) {
        Fail(1);
    }
    // Opened without O_NOCTTY by a session leader: the controlling terminal.
    int Slave = open(SlavePath, O_RDWR);
    if (Slave < 0) {
        Fail(2);
    }
    ioctl(Slave, TIOCSCTTY, 0);
    if (!Run.CookedTerminal) {
        MakeRaw(Slave);
    }
    if (Run.StdioOnTerminal) {
        for (int Std = 0; Std <= 2; ++Std) {
            if (Slave != Std && dup2(Slave, Std) < 0) {
                Fail(3);
            }
        }
    } else {
        int Null = open("/dev/null", O_RDWR);
        if (Null < 0) {
            Fail(3);
        }
        for (int Std = 0; Std <= 2; ++Std) {
            if (Null != Std && dup2(Null, Std) < 0) {
                Fail(3);
            }
        }
        if (Null > 2) {
            close(Null);
        }
    }
    // Moved out of the way first, so that one target number cannot overwrite
    // another descriptor still to be placed.
    constexpr std::size_t MaxKeep = 32;
    int Staged[MaxKeep];
    std::size_t Keep = std::min(Run.KeepFds.size(), MaxKeep);
    for (std::size_t I = 0; I < Keep; ++I) {
        Staged[I] = fcntl(Run.KeepFds[I].ParentFd, F_DUPFD_CLOEXEC, 512);
        if (Staged[I] < 0) {
            Fail(4);
        }
    }
    // Nothing else of the test reaches the program: every descriptor above
    // standard error is closed at exec, except the ones placed below (dup2
    // gives a new descriptor without close-on-exec).
    if (close_range(3, ~0U, CLOSE_RANGE_CLOEXEC) != 0) {
        for (int Fd = 3; Fd < 4096; ++Fd) {
            fcntl(Fd, F_SETFD, FD_CLOEXEC);
        }
    }
    for (std::size_t I = 0; I < Keep; ++I) {
        if (dup2(Staged[I], Run.KeepFds[I].ChildFd) < 0) {
            Fail(4);
        }
    }
    if (Slave > 2) {
        bool Target = false;
        for (std::size_t I = 0; I < Keep; ++I) {
            Target = Target || Run.KeepFds[I].ChildFd == Slave;
        }
        if (!Target) {
            close(Slave);
        }
    }
    if (!Run.WorkDir.empty() && chdir(Run.WorkDir.c_str()) != 0) {
        Fail(5);
    }
    execve(Program, Argv, Envp);
    Fail(6);
}

} // namespace

PtySession::~PtySession() {
    KillProgram(*this);
    if (Master >= 0) {
        close(Master);
    }
    for (PtyLine& Line : Lines) {
        if (Line.Fd >= 0) {
            close(Line.Fd);
        }
    }
}

int PtyOpenLine(PtySession& Session) {
    PtyLine Line;
    Line.IsPty = true;
    Line.Fd = OpenMaster(Line.SlavePath);
    if (Line.Fd < 0) {
        std::fprintf(stderr, "pty_run: no pseudo-terminal for a line: %s\n", std::strerror(errno));
    } else {
        // Raw now, so the program finds an 8-bit line however it opens it.
        int Slave = open(Line.SlavePath.c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC);
        if (Slave >= 0) {
            MakeRaw(Slave);
            close(Slave);
        }
    }
    Session.Lines.push_back(Line);
    return static_cast<int>(Session.Lines.size() - 1);
}

int PtyWatchFd(PtySession& Session, int Fd) {
    PtyLine Line;
    Line.Fd = Fd;
    if (Fd >= 0) {
        SetNonBlocking(Fd);
        fcntl(Fd, F_SETFD, FD_CLOEXEC);
    }
    Session.Lines.push_back(Line);
    return static_cast<int>(Session.Lines.size() - 1);
}

bool PtyStart(PtySession& Session, const PtyRun& Run) {
    std::string SlavePath;
    Session.Master = OpenMaster(SlavePath);
    if (Session.Master < 0) {
        std::fprintf(stderr, "pty_run: no pseudo-terminal: %s\n", std::strerror(errno));
        return false;
    }
    // Held until the program has started, so that the master does not report
    // a hang-up while the child is still on its way to exec.
    int HeldSlave = open(SlavePath.c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC);
    winsize Size{};
    Size.ws_row = Run.Rows;
    Size.ws_col = Run.Columns;
    ioctl(Session.Master, TIOCSWINSZ, &Size);

    // Everything the child needs is built before the fork.
    std::vector<std::pair<std::string, std::string>> Env = {{"LC_ALL", "C"}, {"TERM", "ansi"}};
    const char* Path = std::getenv("PATH");
    Env.push_back({"PATH", Path != nullptr ? Path : "/usr/local/bin:/usr/bin:/bin"});
    for (const char* Name : {"ASAN_OPTIONS", "UBSAN_OPTIONS", "LSAN_OPTIONS", "TSAN_OPTIONS"}) {
        if (const char* Value = std::getenv(Name)) {
            Env.push_back({Name, Value});
        }
    }
    for (const auto& Entry : Run.Env) {
        auto Same = std::find_if(Env.begin(), Env.end(),
                                 [&](const auto& E) { return E.first == Entry.first; });
        if (Same != Env.end()) {
            Same->second = Entry.second;
        } else {
            Env.push_back(Entry);
        }
    }
    std::string ProgramPath;
    for (const auto& Entry : Env) {
        if (Entry.first == "PATH") {
            ProgramPath = ResolveProgram(Run.Program, Entry.second);
        }
    }
    std::vector<std::string> EnvText;
    for (const auto& Entry : Env) {
        EnvText.push_back(Entry.first + "=" + Entry.second);
    }
    std::vector<char*> Envp;
    for (std::string& Text : EnvText) {
        Envp.push_back(Text.data());
    }
    Envp.push_back(nullptr);
    std::vector<std::string> ArgText = {Run.Program};
    ArgText.insert(ArgText.end(), Run.Args.begin(), Run.Args.end());
    std::vector<char*> Argv;
    for (std::string& Text : ArgText) {
        Argv.push_back(Text.data());
    }
    Argv.push_back(nullptr);

    int ErrorPipe[2];
    if (pipe2(ErrorPipe, O_CLOEXEC) != 0) {
        std::fprintf(stderr, "pty_run: pipe: %s\n", std::strerror(errno));
        if (HeldSlave >= 0) {
            close(HeldSlave);
        }
        return false;
    }
    std::fflush(nullptr);
    pid_t Pid = fork();
    if (Pid < 0) {
        std::fprintf(stderr, "pty_run: fork: %s\n", std::strerror(errno));
        close(ErrorPipe[0]);
        close(ErrorPipe[1]);
        if (HeldSlave >= 0) {
            close(HeldSlave);
        }
        return false;
    }
    if (Pid == 0) {
        close(ErrorPipe[0]);
        StartChild(Run, SlavePath.c_str(), ProgramPath.c_str(), Argv.data(), Envp.data(),
                   ErrorPipe[1]);
    }
    close(ErrorPipe[1]);
    Session.Pid = Pid;
    int Report[2] = {0, 0};
    ssize_t Got;
    do {
        Got = read(ErrorPipe[0], Report, sizeof Report);
    } while (Got < 0 && errno == EINTR);
    close(ErrorPipe[0]);
    if (HeldSlave >= 0) {
        close(HeldSlave);
    }
    if (Got > 0) {
        static const char* Steps[] = {
            "", "setsid", "open the terminal", "standard handles", "descriptors", "chdir", "exec"};
        int Step = Report[0] >= 1 && Report[0] <= 6 ? Report[0] : 0;
        std::fprintf(stderr, "pty_run: %s failed for %s: %s\n", Steps[Step], Run.Program.c_str(),
                     std::strerror(Report[1]));
        KillProgram(Session);
        return false;
    }
    return true;
}

void PtySend(PtySession& Session, std::string_view Bytes) {
    SendAll(Session, Session.Master, Bytes);
}

void PtySendOn(PtySession& Session, int Line, std::string_view Bytes) {
    if (Line < 0 || static_cast<std::size_t>(Line) >= Session.Lines.size()) {
        return;
    }
    SendAll(Session, Session.Lines[static_cast<std::size_t>(Line)].Fd, Bytes);
}

bool PtyWaitFor(PtySession& Session, std::string_view Text, int TimeoutMs) {
    auto Deadline = DeadlineAfter(TimeoutMs);
    for (;;) {
        std::size_t At = Session.Output.find(Text, Session.Seen);
        if (At != std::string::npos) {
            Session.Seen = At + Text.size();
            return true;
        }
        if (AllRead(Session) || MsLeft(Deadline) == 0) {
            return false;
        }
        Pump(Session, std::min(MsLeft(Deadline), 50));
    }
}

bool PtyWaitForOn(PtySession& Session, int Line, std::string_view Text, int TimeoutMs) {
    if (Line < 0 || static_cast<std::size_t>(Line) >= Session.Lines.size()) {
        return false;
    }
    auto Deadline = DeadlineAfter(TimeoutMs);
    PtyLine& L = Session.Lines[static_cast<std::size_t>(Line)];
    for (;;) {
        std::size_t At = L.Output.find(Text, L.Seen);
        if (At != std::string::npos) {
            L.Seen = At + Text.size();
            return true;
        }
        bool Over = L.Ended || L.Fd < 0 || (AllRead(Session) && L.IsPty);
        if (Over || MsLeft(Deadline) == 0) {
            return false;
        }
        Pump(Session, std::min(MsLeft(Deadline), 50));
    }
}

// The system call the process is blocked in, as /proc shows it, with its
// second argument (the number of descriptors).
bool PtyBlockedInPoll(pid_t Pid) {
    std::ifstream In("/proc/" + std::to_string(Pid) + "/syscall");
    long Number = -1;
    std::string Fds, Count;
    if (!(In >> Number >> Fds >> Count)) {
        return false;
    }
    constexpr long Poll = 7;
    constexpr long Ppoll = 271;
    return (Number == Poll || Number == Ppoll) && std::stoul(Count, nullptr, 16) > 0;
}

namespace {

// A process working in Dir (a path from the root, without its last "/")
// that is blocked in poll().
bool SomeoneWaitsIn(const std::string& Dir) {
    DIR* Proc = opendir("/proc");
    if (Proc == nullptr) {
        return false;
    }
    bool Found = false;
    while (dirent* Entry = readdir(Proc)) {
        const char* Name = Entry->d_name;
        if (*Name < '0' || *Name > '9') {
            continue;
        }
        char Cwd[4096];
        std::string Link = std::string("/proc/") + Name + "/cwd";
        ssize_t Size = readlink(Link.c_str(), Cwd, sizeof Cwd);
        if (Size > 0 && std::string(Cwd, static_cast<std::size_t>(Size)) == Dir &&
            PtyBlockedInPoll(static_cast<pid_t>(std::atol(Name)))) {
            Found = true;
            break;
        }
    }
    closedir(Proc);
    return Found;
}

// Waits until Waiting() holds twice in a row, a little apart, so that a poll
// about to return with input already waiting is not taken for the wait.
template <typename WaitingTest>
bool WaitTillWaiting(PtySession& Session, int TimeoutMs, WaitingTest Waiting) {
    auto Deadline = DeadlineAfter(TimeoutMs);
    int Seen = 0;
    for (;;) {
        if (Session.Exited || MsLeft(Deadline) == 0) {
            return false;
        }
        Seen = Waiting() ? Seen + 1 : 0;
        if (Seen >= 2) {
            return true;
        }
        Pump(Session, 2);
    }
}

} // namespace

bool PtyWaitInputWaitIn(PtySession& Session, const std::string& WorkDir, int TimeoutMs) {
    std::string Dir = WorkDir;
    while (Dir.size() > 1 && Dir.back() == '/') {
        Dir.pop_back();
    }
    return WaitTillWaiting(Session, TimeoutMs, [&Dir] { return SomeoneWaitsIn(Dir); });
}

bool PtyWaitInputWait(PtySession& Session, int TimeoutMs) {
    return WaitTillWaiting(Session, TimeoutMs,
                           [&Session] { return PtyBlockedInPoll(Session.Pid); });
}

void PtyCloseLine(PtySession& Session, int Line) {
    if (Line < 0 || static_cast<std::size_t>(Line) >= Session.Lines.size()) {
        return;
    }
    PtyLine& L = Session.Lines[static_cast<std::size_t>(Line)];
    if (L.Fd >= 0) {
        ReadAvailable(L.Fd, L.Output);
        close(L.Fd);
        L.Fd = -1;
    }
    L.Ended = true;
}

PtyResult PtyFinish(PtySession& Session, int TimeoutMs) {
    auto Deadline = DeadlineAfter(TimeoutMs);
    while (!AllRead(Session) && MsLeft(Deadline) > 0) {
        Pump(Session, std::min(MsLeft(Deadline), 50));
    }
    if (!AllRead(Session)) {
        Session.TimedOut = !Session.Exited;
        KillProgram(Session);
        // What the program wrote before it was stopped.
        auto Drain = DeadlineAfter(500);
        while (!Session.ScreenEnded && MsLeft(Drain) > 0) {
            Pump(Session, 20);
        }
    }
    // The lines: what the program sent before it ended.
    for (PtyLine& Line : Session.Lines) {
        if (Line.Fd >= 0 && !Line.Ended) {
            ReadAvailable(Line.Fd, Line.Output);
        }
    }
    PtyResult Result;
    Result.Output = Session.Output;
    Result.TimedOut = Session.TimedOut;
    if (WIFEXITED(Session.Status)) {
        Result.ExitCode = WEXITSTATUS(Session.Status);
    } else if (WIFSIGNALED(Session.Status)) {
        Result.Signal = WTERMSIG(Session.Status);
    }
    return Result;
}

PtyRun PtyCommand(std::string Program, std::vector<std::string> Args, std::string WorkDir) {
    PtyRun Run;
    Run.Program = std::move(Program);
    Run.Args = std::move(Args);
    Run.WorkDir = std::move(WorkDir);
    return Run;
}

PtyResult PtyRunProgram(const PtyRun& Run) {
    PtySession Session;
    if (!PtyStart(Session, Run)) {
        PtyResult Failed;
        Failed.ExitCode = 127;
        return Failed;
    }
    if (!Run.Input.empty()) {
        PtySend(Session, Run.Input);
    }
    return PtyFinish(Session, Run.TimeoutMs);
}
