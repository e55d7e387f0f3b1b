#include "tools/bbs_node.h"

#include <cerrno>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "platform/os/files.h"
#include "tools/bbs_rules.h"
#include "tools/bbs_users.h"

volatile std::sig_atomic_t BbsNodeStopping = 0;

namespace {

// The descriptor the door finds its caller on (QUORIX_COM1=fd:3).
constexpr int DoorLineFd = 3;

struct BbsLine {
    int Fd = -1;
    BbsTelnet Telnet;
    std::string Keys; // received, not yet taken
    bool Gone = false;
};

// Bytes as they are, telnet commands among them.
void SendRaw(BbsLine& Line, std::string_view Bytes) {
    std::size_t Done = 0;
    while (!Line.Gone && Done < Bytes.size()) {
        ssize_t Put = ::send(Line.Fd, Bytes.data() + Done, Bytes.size() - Done, MSG_NOSIGNAL);
        if (Put < 0 && errno == EINTR) {
            continue;
        }
        if (Put <= 0) {
            Line.Gone = true;
            break;
        }
        Done += static_cast<std::size_t>(Put);
    }
}

// The caller's bytes read off his line: his data, and the board's answers
// to his client's options sent back at once.
std::string TakeInput(BbsLine& Line, const std::uint8_t* Block, std::size_t Size) {
    std::string Data, Reply;
    BbsTelnetInput(Line.Telnet, Block, Size, Data, Reply);
    SendRaw(Line, Reply);
    return Data;
}

void Send(BbsLine& Line, const std::string& Text) {
    SendRaw(Line, BbsTelnetEscape(Text));
}

// The caller's next key, telnet commands removed; -1 once he has hung up
// or the board is stopping.
int ReadKey(BbsLine& Line) {
    while (Line.Keys.empty()) {
        // The stop is looked at with SIGHUP held back and let in only by the
        // wait itself, so a stop that comes in between still ends the wait.
        sigset_t HangUp, Open;
        sigemptyset(&HangUp);
        sigaddset(&HangUp, SIGHUP);
        ::sigprocmask(SIG_BLOCK, &HangUp, &Open);
        if (Line.Gone || BbsNodeStopping) {
            ::sigprocmask(SIG_SETMASK, &Open, nullptr);
            return -1;
        }
        pollfd Wait{Line.Fd, POLLIN, 0};
        const int Ready = ::ppoll(&Wait, 1, nullptr, &Open);
        ::sigprocmask(SIG_SETMASK, &Open, nullptr);
        if (Ready < 0) {
            continue; // EINTR: the stop flag is looked at again
        }
        std::uint8_t Block[256];
        ssize_t Got = ::read(Line.Fd, Block, sizeof Block);
        if (Got < 0 && errno == EINTR) {
            continue;
        }
        if (Got <= 0) {
            Line.Gone = true;
            return -1;
        }
        Line.Keys += TakeInput(Line, Block, static_cast<std::size_t>(Got));
    }
    int Key = static_cast<std::uint8_t>(Line.Keys[0]);
    Line.Keys.erase(0, 1);
    return Key;
}

// The caller's name, typed with echo; empty when he is gone.
std::string AskName(BbsLine& Line) {
    for (;;) {
        Send(Line, "\r\nYour name: ");
        BbsLineEditor Editor;
        for (;;) {
            int Key = ReadKey(Line);
            if (Key < 0) {
                return "";
            }
            std::string Echo;
            BbsEdit Result = BbsEditKey(Editor, static_cast<std::uint8_t>(Key), Echo);
            Send(Line, Echo);
            if (Result == BbsEdit::Done) {
                break;
            }
        }
        std::string Name = BbsTypedName(Editor);
        if (!Name.empty()) {
            return Name;
        }
    }
}

void WriteLines(const std::string& Path, const std::vector<std::string>& Lines) {
    PlatformFile File = FileCreate(Path);
    std::string Text;
    for (const std::string& Line : Lines) {
        Text += Line + "\r\n";
    }
    FileAppendBytes(File, Text);
}

// QUORIX.CFG and CHAIN.TXT of the node, for this caller.
void PrepareNode(const BbsBoard& Board, int Node, const BbsUser& User) {
    const std::string Dir = BbsNodeDir(Board, Node);
    ::mkdir(Dir.c_str(), 0777);
    WriteLines(Dir + "QUORIX.CFG", BbsNodeConfig(Board.Dirs, Board.Root, Dir, Board.Settings));
    // The board's settings file, when it has one, is every node's.
    const std::string Settings = Board.Root + "QUORIX.INI";
    if (FileIsRegular(Settings)) {
        PlatformFile File = FileCreate(Dir + "QUORIX.INI");
        FileAppendBytes(File, FileReadAll(Settings));
        FileClose(File);
    }
    WriteLines(Dir + "CHAIN.TXT", BbsChainLines(User.Name, static_cast<int>(User.Number) + 1,
                                                User.Caller.Level, Board.Root));
}

// Starts the door in the node's directory with Fd as descriptor 3; its
// process, or -1.
pid_t StartDoor(const BbsBoard& Board, int Node, int Fd, BbsDoor Door) {
    const std::string Dir = BbsNodeDir(Board, Node);
    pid_t Pid = ::fork();
    if (Pid == 0) {
        int Null = ::open("/dev/null", O_RDONLY);
        if (::chdir(Dir.c_str()) != 0 || Null < 0 || ::dup2(Null, 0) < 0) {
            _exit(127);
        }
        if (Fd == DoorLineFd) {
            ::fcntl(Fd, F_SETFD, 0);
        } else if (::dup2(Fd, DoorLineFd) < 0) {
            _exit(127);
        }
        ::close_range(DoorLineFd + 1, ~0U, 0);
        ::setenv("QUORIX_COM1", "fd:3", 1);
        sigset_t None;
        sigemptyset(&None);
        ::sigprocmask(SIG_SETMASK, &None, nullptr);
        ::signal(SIGPIPE, SIG_DFL);
        ::signal(SIGHUP, SIG_DFL);
        ::execl(Board.Door.c_str(), Board.Door.c_str(), BbsModeOf(Door), nullptr);
        _exit(127);
    }
    return Pid;
}

int WaitDoor(pid_t Pid) {
    int Status = 0;
    while (Pid > 0 && ::waitpid(Pid, &Status, 0) < 0 && errno == EINTR) {
    }
    return Pid > 0 ? Status : -1;
}

// The door on a line of its own, the board between it and the caller: the
// door's code page 437 goes to the caller in UTF-8, his keys to the door as
// they came. The caller hanging up is the door's line dropping; the door
// closing its line ends the relay.
int RunDoorInUtf8(const BbsBoard& Board, int Node, BbsLine& Line, BbsDoor Door) {
    int Pair[2];
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, Pair) != 0) {
        return -1;
    }
    const pid_t Pid = StartDoor(Board, Node, Pair[1], Door);
    ::close(Pair[1]);
    const int Relay = Pair[0];
    std::string Pending;
    bool CallerOpen = !Line.Gone;
    for (;;) {
        pollfd Wait[2] = {{Relay, POLLIN, 0}, {CallerOpen ? Line.Fd : -1, POLLIN, 0}};
        if (::poll(Wait, 2, -1) < 0) {
            continue; // EINTR
        }
        std::uint8_t Block[4096];
        if (Wait[1].revents != 0) {
            ssize_t Got = ::read(Line.Fd, Block, sizeof Block);
            if (Got <= 0 && !(Got < 0 && errno == EINTR)) {
                CallerOpen = false;
                Line.Gone = true;
                ::shutdown(Relay, SHUT_RDWR);
            } else if (Got > 0) {
                std::string Keys =
                    BbsTelnetEscape(TakeInput(Line, Block, static_cast<std::size_t>(Got)));
                (void)!::send(Relay, Keys.data(), Keys.size(), MSG_NOSIGNAL);
            }
        }
        if (Wait[0].revents != 0) {
            ssize_t Got = ::read(Relay, Block, sizeof Block);
            if (Got < 0 && errno == EINTR) {
                continue;
            }
            if (Got <= 0) {
                break;
            }
            std::string Out;
            BbsDoorToUtf8(Pending, Block, static_cast<std::size_t>(Got), Out);
            SendRaw(Line, Out);
        }
    }
    ::close(Relay);
    return WaitDoor(Pid);
}

// Runs the door for the caller: on his socket itself, or through the board
// when his screen takes UTF-8. Its wait status.
int RunDoor(const BbsBoard& Board, int Node, BbsLine& Line, BbsDoor Door) {
    if (BbsWantsUtf8(Board.Charset, Line.Telnet.TerminalType)) {
        return RunDoorInUtf8(Board, Node, Line, Door);
    }
    return WaitDoor(StartDoor(Board, Node, Line.Fd, Door));
}

std::string Ending(int Status) {
    if (WIFEXITED(Status)) {
        return "exit code " + std::to_string(WEXITSTATUS(Status));
    }
    if (WIFSIGNALED(Status)) {
        return "signal " + std::to_string(WTERMSIG(Status));
    }
    return "no start";
}

// While the call goes on: the door again or goodbye. True for the door.
bool BoardMenu(BbsLine& Line, const BbsBoard& Board, int Node, BbsDoor Door) {
    Send(Line, "\r\n\r\n" + Board.Name + " - node " + std::to_string(Node) + "\r\n  D  " +
                   BbsTitleOf(Door) + "\r\n  G  goodbye\r\nYour choice: ");
    for (;;) {
        int Key = ReadKey(Line);
        if (Key == 'd' || Key == 'D') {
            Send(Line, "D\r\n");
            return true;
        }
        if (Key < 0 || Key == 'g' || Key == 'G') {
            Send(Line, "G\r\nGoodbye!\r\n");
            return false;
        }
    }
}

void Converse(BbsLine& Line, const BbsBoard& Board, int Node) {
    const std::string Tag = "node " + std::to_string(Node) + ": ";
    SendRaw(Line, BbsTelnetGreeting());
    Send(Line, "\r\n" + Board.Name + " - node " + std::to_string(Node) + "\r\n");
    const std::string Typed = AskName(Line);
    if (Typed.empty()) {
        return;
    }
    BbsUser User = BbsLookUp(Board.Files, Board.Rules.NewUserLevel, Typed, BbsSignUp::Yes);
    if (User.State == BbsUserFile::Deleted) {
        // The door would find the deleted record first under this name.
        BbsLog(Tag + Typed + " is a deleted user: turned away");
        Send(Line, "\r\nThat name belongs to a deleted user of this board. Goodbye.\r\n");
        return;
    }
    if (User.SignedUp) {
        BbsLog(Tag + User.Name + " signed up as a new user");
        Send(Line, "\r\nWelcome, " + User.Name + ": you are signed up as a new user.\r\n");
    }
    for (;;) {
        const BbsDoor Door = BbsDoorFor(User.Caller, Board.Rules.NewUserLevel);
        PrepareNode(Board, Node, User);
        BbsLog(Tag + User.Name + " runs quorix " + BbsModeOf(Door));
        const int Status = RunDoor(Board, Node, Line, Door);
        const BbsAfterDoor After = BbsAfterExit(Status);
        BbsLog(Tag + "quorix " + BbsModeOf(Door) + " ended with " + Ending(Status) +
               (After == BbsAfterDoor::GoesOn ? ", the call goes on" : ", hanging up"));
        if (BbsNodeStopping) {
            Send(Line, "\r\n\r\nThe board is going down now. Goodbye!\r\n");
            return;
        }
        if (After == BbsAfterDoor::HangUp) {
            return;
        }
        User = BbsLookUp(Board.Files, Board.Rules.NewUserLevel, User.Name, BbsSignUp::No);
        if (User.State != BbsUserFile::Present ||
            !BoardMenu(Line, Board, Node, BbsDoorFor(User.Caller, Board.Rules.NewUserLevel))) {
            return;
        }
    }
}

} // namespace

std::string BbsNodeDir(const BbsBoard& Board, int Node) {
    return Board.Root + "NODE" + std::to_string(Node) + "/";
}

void BbsRunCall(const BbsBoard& Board, int Node, int Fd) {
    BbsLine Line;
    Line.Fd = Fd;
    Converse(Line, Board, Node);
    ::shutdown(Fd, SHUT_RDWR);
    ::close(Fd);
    BbsLog("node " + std::to_string(Node) + ": hung up");
}

void BbsLog(const std::string& Line) {
    const std::string Text = Line + "\n";
    (void)!::write(1, Text.data(), Text.size());
}
