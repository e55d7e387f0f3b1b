// The pseudo-terminal runner itself, on small shell commands: what the other
// end-to-end tests rely on (raw bytes, exit codes, keys, extra lines).
#include "tests/support/pty_run.h"
#include "tests/support/temp_dir.h"

#include <csignal>
#include <cstdlib>
#include <gtest/gtest.h>
#include <optional>
#include <string>
#include <sys/socket.h>
#include <unistd.h>
#include <utility>
#include <vector>

namespace {

PtyRun Shell(const std::string& Script) {
    PtyRun Run;
    Run.Program = "/bin/sh";
    Run.Args = {"-c", Script};
    Run.TimeoutMs = 5000;
    return Run;
}

TEST(PtyRun, BytesArriveExactlyAsWrittenOnTheControllingTerminal) {
    // No CR is added to the LF, and /dev/tty is the same terminal as stdout.
    PtyResult R = PtyRunProgram(Shell("printf 'a\\nb\\033[0m\\377'; printf 'T' > /dev/tty"));
    EXPECT_EQ(R.Output, "a\nb\x1b[0m\xffT");
    EXPECT_EQ(R.ExitCode, 0);
    EXPECT_FALSE(R.TimedOut);
}

TEST(PtyRun, ExitCodeSignalAndTimeout) {
    EXPECT_EQ(PtyRunProgram(Shell("exit 106")).ExitCode, 106);

    PtyResult Killed = PtyRunProgram(Shell("kill -SEGV $$"));
    EXPECT_EQ(Killed.Signal, SIGSEGV);
    EXPECT_EQ(Killed.ExitCode, -1);

    PtyRun Slow = Shell("printf before; sleep 30");
    Slow.TimeoutMs = 300;
    PtyResult Late = PtyRunProgram(Slow);
    EXPECT_TRUE(Late.TimedOut);
    EXPECT_EQ(Late.Output, "before");
}

TEST(PtyRun, WorkDirEnvironmentAndArguments) {
    TempDir Dir;
    PtyRun Run = Shell("pwd; printf '%s|%s|%s|%s|' \"$LC_ALL\" \"$TERM\" \"$EXTRA\" \"$1\"");
    Run.Args.push_back("name");
    Run.Args.push_back("first arg");
    Run.WorkDir = Dir.Path();
    Run.Env = {{"EXTRA", "x"}, {"TERM", "vt100"}};
    PtyResult R = PtyRunProgram(Run);
    std::string Expected = Dir.Path();
    Expected.pop_back();
    EXPECT_EQ(R.Output, Expected + "\nC|vt100|x|first arg|");
}

TEST(PtyRun, TheSanitizersOptionsReachTheProgram) {
    // Everything else of the environment stays behind; a sanitizer build's
    // options go along, so that a door under test reports as the tests do.
    const char* Names[] = {"ASAN_OPTIONS", "UBSAN_OPTIONS", "LSAN_OPTIONS", "TSAN_OPTIONS"};
    std::vector<std::pair<const char*, std::optional<std::string>>> Saved;
    for (const char* Name : Names) {
        const char* Value = std::getenv(Name);
        Saved.push_back({Name, Value ? std::optional<std::string>(Value) : std::nullopt});
        ::setenv(Name, (std::string("set-") + Name).c_str(), 1);
    }
    PtyResult R = PtyRunProgram(Shell("printf '%s|%s|%s|%s' \"$ASAN_OPTIONS\" \"$UBSAN_OPTIONS\""
                                      " \"$LSAN_OPTIONS\" \"$TSAN_OPTIONS\""));
    for (const auto& [Name, Value] : Saved) {
        if (Value) {
            ::setenv(Name, Value->c_str(), 1);
        } else {
            ::unsetenv(Name);
        }
    }
    EXPECT_EQ(R.Output, "set-ASAN_OPTIONS|set-UBSAN_OPTIONS|set-LSAN_OPTIONS|set-TSAN_OPTIONS");
}

TEST(PtyRun, KeysAtStartAndAfterAPrompt) {
    // The terminal is raw: a key is read without waiting for a line end and
    // is not echoed by the terminal.
    PtyRun Run = Shell("stty -icanon min 1 2>/dev/null; a=$(dd bs=1 count=2 2>/dev/null);"
                       " printf 'got %s. Next:' \"$a\"; b=$(dd bs=1 count=1 2>/dev/null);"
                       " printf 'then %s' \"$b\"");
    PtySession S;
    ASSERT_TRUE(PtyStart(S, Run));
    PtySend(S, "xy");
    ASSERT_TRUE(PtyWaitFor(S, "Next:", 5000));
    PtySend(S, "z");
    ASSERT_TRUE(PtyWaitFor(S, "then z", 5000));
    PtyResult R = PtyFinish(S, 5000);
    EXPECT_EQ(R.Output, "got xy. Next:then z");
    EXPECT_EQ(R.ExitCode, 0);
}

TEST(PtyRun, WaitForGivesUpWhenTheProgramEnds) {
    PtySession S;
    ASSERT_TRUE(PtyStart(S, Shell("printf done")));
    EXPECT_FALSE(PtyWaitFor(S, "never", 5000));
    EXPECT_EQ(PtyFinish(S, 5000).Output, "done");
}

TEST(PtyRun, SecondPtyLineAndInheritedSocket) {
    PtySession S;
    int Line = PtyOpenLine(S);
    ASSERT_FALSE(S.Lines[Line].SlavePath.empty());
    int Pair[2];
    ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, Pair), 0);
    int Sock = PtyWatchFd(S, Pair[0]);
    PtyRun Run = Shell("exec 3<>\"$LINE\"; printf 'on line\\n' >&3; read -r w <&3;"
                       " printf 'screen %s' \"$w\"; printf 'sock' >&7");
    Run.Env = {{"LINE", S.Lines[Line].SlavePath}};
    Run.KeepFds = {{7, Pair[1]}};
    ASSERT_TRUE(PtyStart(S, Run));
    close(Pair[1]);
    ASSERT_TRUE(PtyWaitForOn(S, Line, "on line\n", 5000));
    PtySendOn(S, Line, "word\n");
    ASSERT_TRUE(PtyWaitForOn(S, Sock, "sock", 5000));
    PtyResult R = PtyFinish(S, 5000);
    EXPECT_EQ(R.Output, "screen word");
    EXPECT_EQ(R.ExitCode, 0);
    // Bytes for a socket whose other end has gone are dropped, not a SIGPIPE.
    PtySendOn(S, Sock, "late");
}

} // namespace
