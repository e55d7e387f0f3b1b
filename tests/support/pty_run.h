#pragma once
// Runs a program - usually the real quorix binary - in a pseudo-terminal that
// is its controlling terminal, so the door's local screen and keyboard are the
// pty. The terminal is raw before the program starts: every byte arrives as
// the program wrote it (no CR added to an LF). Further lines for the caller (a
// second pty, a socket) can be watched by the same session.
//
// One-shot form:
//     PtyResult R = PtyRunProgram(PtyCommand(QUORIX_BINARY, {"/D", "X.ANS"}, Dir.Path()));
// Interactive form:
//     PtySession S;
//     int Line = PtyOpenLine(S);                       // the caller's pty
//     Run.Env.push_back({"QUORIX_COM1", S.Lines[Line].SlavePath});
//     PtyStart(S, Run);
//     PtyWaitFor(S, "Name:", 5000);                    // on the local screen
//     PtySendOn(S, Line, "Joe\r");                     // typed by the caller
//     PtyResult R = PtyFinish(S, 5000);
#include <string>
#include <string_view>
#include <sys/types.h>
#include <utility>
#include <vector>

// A descriptor of the test handed to the program at number ChildFd (for
// example the door's end of a socket, passed as "fd:K").
struct PtyFd {
    int ChildFd = -1;
    int ParentFd = -1;
};

struct PtyRun {
    std::string Program{};
    std::vector<std::string> Args{};
    // The program's working directory; empty: the test's own.
    std::string WorkDir{};
    // Added to the default environment (LC_ALL=C, TERM=ansi, and PATH and the
    // sanitizer options of the test); an entry of the same name replaces one.
    std::vector<std::pair<std::string, std::string>> Env{};
    // Typed on the local keyboard right after the start (PtyRunProgram only).
    std::string Input{};
    // Overall limit of PtyRunProgram; the program is killed when it is reached.
    int TimeoutMs = 10000;
    // Standard input, output and error on the terminal; false: on /dev/null.
    bool StdioOnTerminal = true;
    // Descriptors placed in the program after standard input, output and
    // error are set, so one of them may replace those too.
    std::vector<PtyFd> KeepFds{};
    // The terminal as a new one is (echo, line editing, signals from keys,
    // LF sent as CR LF) instead of raw: for what the program does to it.
    bool CookedTerminal = false;
    // Terminal size of the local screen.
    unsigned short Rows = 25;
    unsigned short Columns = 80;
};

// What a program of the door writes last on the local terminal when what it
// showed may have changed the terminal's attributes.
inline const std::string AttributesBack = "\x1b[0m";

struct PtyResult {
    std::string Output; // every byte written to the local screen
    int ExitCode = -1;  // -1 when the program was ended by a signal
    bool TimedOut = false;
    int Signal = 0; // the signal that ended the program, 0 if none
};

// A run of Program with Args in WorkDir, everything else as by default.
PtyRun PtyCommand(std::string Program, std::vector<std::string> Args = {},
                  std::string WorkDir = "");

// A line watched while the session waits: output collected, input sent.
struct PtyLine {
    int Fd = -1;           // the test's side (a pty master, a socket ...)
    std::string SlavePath; // the program's side of a pty line, e.g. /dev/pts/7
    bool IsPty = false;    // a pty master: no slave open is no end of the line
    std::string Output;    // everything read from Fd so far
    std::size_t Seen = 0;  // PtyWaitForOn looks for text after this point
    bool Ended = false;    // Fd reported its end (the other side closed)
};

struct PtySession {
    pid_t Pid = -1;
    int Master = -1; // the local screen's master side
    std::string Output;
    std::size_t Seen = 0; // PtyWaitFor looks for text after this point
    bool ScreenEnded = false;
    bool Exited = false;
    int Status = 0;
    bool TimedOut = false;
    std::vector<PtyLine> Lines;

    PtySession() = default;
    PtySession(const PtySession&) = delete;
    PtySession& operator=(const PtySession&) = delete;
    // Kills a program still running and closes every descriptor of the session.
    ~PtySession();
};

// Opens a further pseudo-terminal (raw, 8 bits) for the caller before
// PtyStart; returns its index in Lines. The program opens SlavePath itself.
int PtyOpenLine(PtySession& Session);
// Watches a descriptor of the test (for example the BBS side of a socket);
// the session takes it over and closes it. Returns its index in Lines.
int PtyWatchFd(PtySession& Session, int Fd);

// Starts the program; false (with a message on stderr) when it cannot start.
bool PtyStart(PtySession& Session, const PtyRun& Run);
// Keys typed on the local keyboard.
void PtySend(PtySession& Session, std::string_view Bytes);
// Bytes sent to the program on line Line.
void PtySendOn(PtySession& Session, int Line, std::string_view Bytes);
// Waits until Text appears on the local screen after the previous match (or
// the start) and moves past it. False when the time runs out or the program
// ends without writing it.
bool PtyWaitFor(PtySession& Session, std::string_view Text, int TimeoutMs);
bool PtyWaitForOn(PtySession& Session, int Line, std::string_view Text, int TimeoutMs);
// The process is in poll() or ppoll() on one descriptor or more: waiting
// for input.
bool PtyBlockedInPoll(pid_t Pid);
// Waits until the program is blocked waiting for input - in poll() on at
// least one descriptor, as every input wait of the door idles - while the
// session's output is collected. Every wait throws away what came before it
// began, so a key sent once the wait has been seen is taken. Seeing the text
// that the door writes right before a wait first (PtyWaitFor, PtyWaitForOn)
// makes sure it is the wait meant. False when the time runs out or the
// program ends.
bool PtyWaitInputWait(PtySession& Session, int TimeoutMs);
// The same for a process that the program started in WorkDir (a path from
// the root): the door a BBS runs in a node's directory.
bool PtyWaitInputWaitIn(PtySession& Session, const std::string& WorkDir, int TimeoutMs);
// Hangs line Line up from the test's side (the caller drops carrier).
void PtyCloseLine(PtySession& Session, int Line);
// Collects output until the program ends (killing it after TimeoutMs) and
// returns what the local screen received and how the program ended.
PtyResult PtyFinish(PtySession& Session, int TimeoutMs);

// Starts the program, types Run.Input and finishes within Run.TimeoutMs.
PtyResult PtyRunProgram(const PtyRun& Run);
