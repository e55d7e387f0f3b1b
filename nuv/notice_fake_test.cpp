// The notice's command and its time limit with the steady clock swapped:
// a command still running at its limit is killed and logged without the
// test waiting the limit out.
#include "nuv/notice.h"

#include <chrono>
#include <csignal>
#include <gtest/gtest.h>
#include <thread>

#include "platform/fake/fakes.h"
#include "platform/os/detached.h"
#include "tests/support/fixture.h"
#include "tests/support/temp_dir.h"

namespace {

// Each reading of the faked steady clock comes 20000 ms after the last, so three further readings
// use up a limit of 60000 ms. The destructor puts the step back to 0, so that time does not leap
// in tests run later in the same process.
struct SteppingClock {
    SteppingClock() {
        FakeReset();
        FakeSteadyStepMs = 20000; // every reading three minutes' third on
    }
    ~SteppingClock() { FakeSteadyStepMs = 0; }
};

// The table pairs each way a command can end with the text the log would give it. In the signal
// row `$$` is the shell's own process id, so the shell dies by the signal instead of returning an
// exit code.
TEST(RunCommandLimited, HowACommandEnds) {
    const SteppingClock Clock;
    struct Case {
        std::vector<std::string> Words;
        CommandEnd End;
        std::string Text;
    } Cases[] = {
        {{"/bin/true"}, CommandEnd::Succeeded, "done"},
        {{"/bin/sh", "-c", "exit 3"}, CommandEnd::Failed, "exit code 3"},
        {{"/bin/sh", "-c", "kill -TERM $$"}, CommandEnd::Signalled, "ended by signal 15"},
        {{"/nonexistent"}, CommandEnd::NotStarted, "not started: No such file or directory"},
        // Its child goes with it: the whole process group is killed.
        {{"/bin/sh", "-c", "sleep 30 & sleep 30"}, CommandEnd::TimedOut, "killed after 60 seconds"},
    };
    for (const Case& C : Cases) {
        SCOPED_TRACE(C.Words.back());
        // This reads the standard library's clock, not the faked one: the five seconds below are
        // real time, and a command that slept its 30 seconds out would fail the check.
        const auto Start = std::chrono::steady_clock::now();
        const CommandOutcome Outcome = RunCommandLimited({C.Words, {}, 60000});
        EXPECT_EQ(Outcome.End, C.End);
        // The limit is passed again because the text names it in seconds: 60000 ms becomes "60
        // seconds".
        EXPECT_EQ(CommandOutcomeText(Outcome, 60000), C.Text);
        EXPECT_LT(std::chrono::steady_clock::now() - Start, std::chrono::seconds(5));
    }
}

TEST(SendNotice, ACommandAtItsLimitIsKilledAndLogged) {
    const SteppingClock Clock;
    TempDir Dir;
    FixtureBbs Bbs = FixtureDefault(Dir.Path());
    FixtureWrite(Bbs);
    const Board B = FixtureBoard(Bbs);
    DoorRules Rules = FixtureRules();
    // The sleep outlasts the five seconds this test polls for, so a log line within them cannot
    // come from the command ending by itself.
    Rules.Notify = {"/bin/sleep", "30"};
    NuvRecord Record = FixtureApplicant("Nora Quill");
    Record.YesVotes = 3;
    SendNotice(B, Rules, NoticeOf(NoticeEvent::WaitingVotedIn, NoticeBy::Votes, Record));
    std::vector<std::string> Log;
    // SendNotice does not wait for its command, so the log is polled: at most 500 tries of 10 ms,
    // about five seconds, ending early at the first message.
    for (int Tries = 0; Tries < 500 && Log.empty(); ++Tries) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
        Log = FixtureLogMessages(Bbs);
    }
    EXPECT_EQ(Log, std::vector<std::string>{
                       "NOTIFY waiting_voted_in Nora Quill: /bin/sleep killed after 60 seconds"});
}

TEST(NoticeEnvironment, TheVariables) {
    NuvRecord Record = FixtureApplicant("Ann O'Hara");
    Record.YesVotes = 2;
    Record.NoVotes = 3;
    Record.AbstainVotes = 1;
    // The whole list is compared, so the order of the variables and the absence of further ones
    // are checked too. The apostrophe in the name must come through unquoted.
    EXPECT_EQ(NoticeEnvironment(NoticeOf(NoticeEvent::VotedOut, NoticeBy::Sysop, Record), "/bbs"),
              (std::vector<std::string>{"QUORIX_EVENT=voted_out", "QUORIX_BY=sysop",
                                        "QUORIX_NAME=Ann O'Hara", "QUORIX_YES=2", "QUORIX_NO=3",
                                        "QUORIX_ABSTAIN=1", "QUORIX_BOARD=/bbs"}));
    // These are the words not covered above: voted_out is checked in the list just before,
    // waiting_voted_in in the log line. The first entry is spelled std::pair because the list's
    // element type is deduced from it.
    for (auto [Event, Word] : {std::pair{NoticeEvent::Applied, "applied"},
                               {NoticeEvent::Validated, "validated"},
                               {NoticeEvent::Closed, "closed"},
                               {NoticeEvent::WaitingVotedOut, "waiting_voted_out"},
                               {NoticeEvent::SetAside, "set_aside"}}) {
        EXPECT_EQ(NoticeEventWord(Event), Word);
    }
}

} // namespace
