// quorix-record-screens OUT-DIR: records what the door sends in calls on a
// fresh sample board, for the README's pictures. Each call runs the real
// door with the caller on a pty of his own; at the wait named below the
// caller's screen - his bytes since the last clear-screen - is written to
// OUT-DIR as an ANSI file:
//   menu.ans         /V: the sysop at the first vote menu
//   voting.ans       /V: the voting booth for the first applicant
//   comment.ans      /V: a comment being typed on the last applicant
//   results.ans      /V: how the applicants he voted on stand
//   application.ans  /N: Newt Bright's filled-in application
//   callback.ans     /C: Cora Vance told she is voted in
//   maintenance.ans  /M: the sysop's terminal: the pass, then its log
// scripts/make-pictures.sh renders them with ansilove.
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/support/fixture.h"
#include "tests/support/pty_run.h"
#include "tests/support/temp_dir.h"

namespace {

constexpr int WaitMs = 10000;

struct Recording {
    TempDir Dir;
    std::string Bbs = Dir / "BBS/";
    PtySession S;
    int Line = -1;
    bool Failed = false;
};

bool Start(Recording& R, const std::string& Caller, const std::string& Mode) {
    PtyResult Made =
        PtyRunProgram(PtyCommand(QUORIX_SAMPLE_TOOL, {QUORIX_SOURCE_DIR "/sample", R.Bbs, Caller}));
    if (Made.ExitCode != 0) {
        return false;
    }
    // The same caller, remote on port 1.
    WriteFileBytes(R.Bbs + "DROP/CHAIN.TXT", FixtureCrLf(FixtureChainLines(Caller, 2, 2400, 1)));
    R.Line = PtyOpenLine(R.S);
    PtyRun Run = PtyCommand(QUORIX_BINARY, {Mode}, R.Bbs);
    Run.Env.push_back({"QUORIX_COM1", R.S.Lines[static_cast<std::size_t>(R.Line)].SlavePath});
    return PtyStart(R.S, Run);
}

// Waits for Before and the door's wait after it; a call that never gets
// there is marked failed, and so is every step after it.
bool Reached(Recording& R, const std::string& Before) {
    if (R.Failed || !PtyWaitForOn(R.S, R.Line, Before, WaitMs) || !PtyWaitInputWait(R.S, WaitMs)) {
        std::fprintf(stderr, "quorix-record-screens: never reached: %s\n", Before.c_str());
        R.Failed = true;
    }
    return !R.Failed;
}

// Waits for Before and the door's wait after it, then types Keys.
void At(Recording& R, const std::string& Before, const std::string& Keys) {
    if (Reached(R, Before)) {
        PtySendOn(R.S, R.Line, Keys);
    }
}

// The caller's screen now: everything since the last clear-screen.
std::string Screen(const std::string& Bytes) {
    std::size_t Clear = Bytes.rfind("\x1b[2J");
    return Clear == std::string::npos ? Bytes : Bytes.substr(Clear);
}

// The results listing and what follows it, without the screen above it.
std::string Results(const std::string& Bytes) {
    std::size_t Heading = Bytes.rfind("How the applicants");
    std::size_t Line = Heading == std::string::npos ? 0 : Bytes.rfind("\r\n", Heading);
    return "\x1b[0m" + (Line == std::string::npos ? Bytes : Bytes.substr(Line + 2));
}

void Snapshot(Recording& R, const std::string& Before, const std::string& Keys,
              const std::string& File, std::string (*Cut)(const std::string&) = Screen) {
    if (!Reached(R, Before)) {
        return;
    }
    WriteFileBytes(File, Cut(R.S.Lines[static_cast<std::size_t>(R.Line)].Output));
    PtySendOn(R.S, R.Line, Keys);
}

bool Finish(Recording& R) {
    PtyFinish(R.S, WaitMs);
    return !R.Failed;
}

const std::string Pause = "Press a key";

bool RecordVoting(const std::string& Out) {
    Recording R;
    if (!Start(R, "Sysop", "/V")) {
        return false;
    }
    const std::string VoteKey = "bstain \x1b[1;30m: \x1b[1;37m";
    At(R, Pause, "x");
    Snapshot(R, "Go on voting? ", "y", Out + "menu.ans");
    At(R, Pause, "x");
    Snapshot(R, VoteKey, "a", Out + "voting.ans");
    At(R, "(y/N) \x1b[1;37m", "n");
    At(R, Pause, "x");
    // Ben Ashgrove: abstain; Tess Marlowe: yes, with a comment.
    At(R, "Go on voting? ", "y");
    At(R, Pause, "x");
    At(R, VoteKey, "a");
    At(R, "(y/N) \x1b[1;37m", "n");
    At(R, Pause, "x");
    At(R, "Go on voting? ", "y");
    At(R, Pause, "x");
    At(R, VoteKey, "y");
    At(R, "(y/N) \x1b[1;37m", "y");
    const std::string Comment = "Seems a good sort, let her in.";
    At(R, "one line", Comment);
    Snapshot(R, Comment, "\r", Out + "comment.ans");
    At(R, Pause, "x");
    Snapshot(R, Pause, "x", Out + "results.ans", Results);
    At(R, Pause, "x");
    return Finish(R);
}

bool RecordApplication(const std::string& Out) {
    Recording R;
    if (!Start(R, "Newt Bright", "/N")) {
        return false;
    }
    const std::vector<std::pair<std::string, std::string>> Answers = {
        {"Your real first name", "Newt"},
        {"Where you call from", "Hull, England"},
        {"How you found this", "A list of boards still running"},
        {"Other boards you call", "The Lighthouse"},
        {"What you would like", "Trade files and read the stories"},
        {"Anything else", "I kept my old modem all these years."}};
    for (const auto& [Label, Answer] : Answers) {
        At(R, Label, Answer + "\r");
    }
    Snapshot(R, Pause, "x", Out + "application.ans");
    At(R, Pause, "x");
    return Finish(R);
}

bool RecordCallback(const std::string& Out) {
    Recording R;
    if (!Start(R, "Cora Vance", "/C")) {
        return false;
    }
    Snapshot(R, Pause, "x", Out + "callback.ans");
    At(R, Pause, "x");
    return Finish(R);
}

bool RecordMaintenance(const std::string& Out) {
    TempDir Dir;
    const std::string Bbs = Dir / "BBS/";
    if (PtyRunProgram(PtyCommand(QUORIX_SAMPLE_TOOL, {QUORIX_SOURCE_DIR "/sample", Bbs}))
            .ExitCode != 0) {
        return false;
    }
    PtyResult R = PtyRunProgram(PtyCommand(QUORIX_BINARY, {"/M"}, Bbs));
    // As the sysop's terminal shows it: the pass, then the log it wrote.
    std::string Log = ReadFileBytes(Bbs + "DATA/QUORIX.LOG");
    WriteFileBytes(Out + "maintenance.ans", "\x1b[0;32m$ \x1b[0mquorix /M" + R.Output +
                                                "\r\n\x1b[0;32m$ \x1b[0mcat DATA/QUORIX.LOG\r\n" +
                                                Log + "\x1b[0;32m$ \x1b[0m");
    return R.ExitCode == 0;
}

} // namespace

int main(int Argc, char** Argv) {
    if (Argc != 2) {
        std::fprintf(stderr, "usage: quorix-record-screens OUT-DIR\n");
        return 2;
    }
    std::string Out = Argv[1];
    if (Out.back() != '/') {
        Out += '/';
    }
    std::filesystem::create_directories(Out);
    bool Ok = RecordVoting(Out) && RecordApplication(Out) && RecordCallback(Out) &&
              RecordMaintenance(Out);
    return Ok ? 0 : 1;
}
