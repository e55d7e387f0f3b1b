// quorix-nuv through the real binary on a fixture board: what it prints, that
// it changes no file, and that it reads under the node lock.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <string>
#include <sys/file.h>
#include <unistd.h>

#include "tests/support/fixture.h"
#include "tests/support/pty_run.h"
#include "tests/support/run_detached.h"
#include "tests/support/temp_dir.h"

namespace {

// Limit in milliseconds for the waits that have to succeed once the lock is released; the wait
// that has to fail uses its own, shorter limit.
constexpr int WaitMs = 10000;

// Builds the board in memory only: a test may still change records or config lines, and
// FixtureWrite then puts them on disk. Record 1 is an open case with one YES vote and an answer
// file, record 2 a voted-out one without, so a single listing covers both "there" and "missing".
FixtureBbs Board(const TempDir& Dir) {
    FixtureBbs B = FixtureDefault(Dir.Path());
    NuvRecord Nora = FixtureApplicant("Nora Quill");
    Nora.YesVotes = 1;
    Nora.Voters[1] = "Wren";
    // Colour sequences surround the voter's name here, while the JSON test expects plain "Wren
    // (Y): Welcome", so the tool has to drop them.
    Nora.Comments[1] = "\x1b[1;37;40mWren\x1b[0;37;40m (Y): Welcome";
    NuvRecord Ben = FixtureApplicant("Ben Ash");
    Ben.Nuked = true;
    B.Applicants = {Nora, Ben};
    // The key is upper case although the tool prints Nora_Qui.USR; the listing still has to report
    // the file as there.
    B.DataFiles["NORA_QUI.USR"] = "Answers of Nora\r\n";
    return B;
}

// Runs the tool on a pseudo-terminal, where errors land in the same Output as the listing. Tests
// that need the two streams apart use RunDetached.
PtyResult RunTool(const FixtureBbs& B, std::vector<std::string> Args) {
    return PtyRunProgram(PtyCommand(QUORIX_NUV_TOOL, std::move(Args), B.Root));
}

TEST(E2eNuvTool, PrintsTheRecordsAndChangesNothing) {
    TempDir Dir;
    FixtureBbs B = Board(Dir);
    FixtureWrite(B);
    // Taken after FixtureWrite and compared after the last run, so it covers all five runs, the
    // two failing ones included.
    const std::string Before = ReadFileBytes(B.DataDir + "quorix.DAT");

    PtyResult Narrow = RunTool(B, {});
    EXPECT_EQ(Narrow.ExitCode, 0);
    // The leading newline pins the first row to the start of a line, and one string for both rows
    // proves that nothing is printed between them.
    EXPECT_NE(Narrow.Output.find("\n  1 Nora Quill            open                 1   0   0 "
                                 "7/4 9:05pm    there\n  2 Ben Ash               voted out, "
                                 "waiting   0   0   0 7/4 9:05pm    missing\n"),
              std::string::npos)
        << Narrow.Output;

    PtyResult List = RunTool(B, {"--wide"});
    EXPECT_EQ(List.ExitCode, 0);
    EXPECT_NE(List.Output.find("\n  1 Nora Quill                           open                 "
                               "             1   0   0 7/4 9:05pm         1 Nora_Qui.USR\n"
                               "  2 Ben Ash                              voted out, waiting for "
                               "callback   0   0   0 7/4 9:05pm         0 Ben_Ash.USR (missing)\n"),
              std::string::npos)
        << List.Output;

    PtyResult One = RunTool(B, {"--record", "1", "--json"});
    EXPECT_EQ(One.ExitCode, 0);
    EXPECT_NE(
        One.Output.find("\"voter_names\": [\"Wren\"],\n \"comments\": [\"Wren (Y): Welcome\"]}"),
        std::string::npos)
        << One.Output;

    // 3 is a number the option accepts but one past the two records, hence exit code 1; leaving
    // the number out is a usage error, hence 2.
    PtyResult Beyond = RunTool(B, {"--record", "3"});
    EXPECT_EQ(Beyond.ExitCode, 1);
    EXPECT_NE(Beyond.Output.find("there is no record 3; the NUV file holds 2"), std::string::npos);
    EXPECT_EQ(RunTool(B, {"--record"}).ExitCode, 2);

    EXPECT_EQ(ReadFileBytes(B.DataDir + "quorix.DAT"), Before);
}

// For scripts: each state as a token, the thresholds beside the counts, and
// a validated applicant's answers in KeepDir shown as kept.
TEST(E2eNuvTool, JsonStatesThresholdsAndKeptAnswers) {
    TempDir Dir;
    FixtureBbs B = Board(Dir);
    NuvRecord Cora = FixtureApplicant("Cora Vance");
    Cora.Validated = true;
    NuvRecord Done = FixtureApplicant("Dan Dale");
    Done.Closed = true;
    B.Applicants.push_back(Cora);
    B.Applicants.push_back(Done);
    // Sets the YES threshold and leaves NO at the fixture's 3. The two then differ, so output that
    // swapped them would fail.
    B.ConfigLines[6] = "2";
    FixtureWrite(B);
    // The answers go to KeepDir and not DataDir, which is why the JSON must say present false and
    // kept true.
    WriteFileBytes(B.KeepDir + "CORA_VAN.USR", "Answers of Cora\r\n");
    const std::string Json = RunTool(B, {"--json"}).Output;
    // Searching backwards from position 0 can match only there, so a result of 0 means the output
    // starts with this text.
    EXPECT_EQ(Json.rfind("{\"yes_threshold\": 2, \"no_threshold\": 3, \"records\": [", 0), 0u)
        << Json;
    for (const char* Token :
         {"\"name\": \"Nora Quill\", \"state\": \"open\", \"state_token\": \"open\"",
          "\"state_token\": \"nuked_waiting\"", "\"state_token\": \"validated_waiting\"",
          "\"state_token\": \"closed\"",
          "\"answer_file\": \"Cora_Van.USR\", \"answer_file_present\": false, "
          "\"answer_file_kept\": true"}) {
        EXPECT_NE(Json.find(Token), std::string::npos) << Token << "\n" << Json;
    }
    // Cora is record 3, pushed after Nora and Ben. Having no votes, she shows 0 against each
    // threshold: 0 of 2 YES, 0 of 3 NO.
    PtyResult Cora3 = RunTool(B, {"--record", "3"});
    EXPECT_NE(Cora3.Output.find("Votes        0 of 2 YES, 0 of 3 NO, 0 ABSTAIN\n"),
              std::string::npos)
        << Cora3.Output;
    EXPECT_NE(Cora3.Output.find("Answer file  Cora_Van.USR (kept in KeepDir)\n"), std::string::npos)
        << Cora3.Output;
}

TEST(E2eNuvTool, NoNuvFileIsToldAndNotMade) {
    TempDir Dir;
    FixtureBbs B = FixtureDefault(Dir.Path());
    FixtureWrite(B);
    PtyResult R = RunTool(B, {});
    EXPECT_EQ(R.ExitCode, 0);
    EXPECT_EQ(R.Output, "No NUV file yet: " + B.DataDir + "quorix.DAT\n");
    // With no applicants the JSON is still a complete object with an empty records list, so a
    // script can parse it without a special case.
    EXPECT_EQ(RunTool(B, {"--json"}).Output,
              "{\"yes_threshold\": 3, \"no_threshold\": 3, \"records\": []}\n");
    EXPECT_FALSE(PathExists(B.DataDir + "quorix.DAT"));
}

TEST(E2eNuvTool, ReadsOnlyWhenTheNodeLockIsFree) {
    TempDir Dir;
    FixtureBbs B = Board(Dir);
    FixtureWrite(B);
    // Another node holds the lock.
    int Lock = ::open((B.DataDir + "QUORIX.LCK").c_str(), O_RDWR | O_CREAT, 0666);
    // Taken before the tool starts, so the tool cannot get to the lock first.
    ASSERT_EQ(::flock(Lock, LOCK_EX), 0);
    PtySession S;
    ASSERT_TRUE(PtyStart(S, PtyCommand(QUORIX_NUV_TOOL, {}, B.Root)));
    // Here a timeout is the pass: the full half second goes by without a record on the screen. The
    // same session must then print the list after the release, which shows that the tool waited
    // instead of giving up.
    EXPECT_FALSE(PtyWaitFor(S, "Nora Quill", 500));
    ::close(Lock);
    EXPECT_TRUE(PtyWaitFor(S, "Nora Quill", WaitMs));
    EXPECT_EQ(PtyFinish(S, WaitMs).ExitCode, 0);
}

// The tools as Linux tools: help and version on standard output with 0, a
// command line they do not take in one line on standard error with 2, and
// their errors on standard error with no terminal to show them.
TEST(E2eTools, HelpVersionUsageAndErrorsOnTheirStreams) {
    // Stays empty, with no board written, so help, version and usage errors have to work without
    // one, and the run without arguments has to fail at opening its configuration.
    TempDir Dir;
    struct Case {
        const char* Program;
        std::vector<std::string> Args;
        int Code;
        const char* Out; // what standard output starts with
        const char* Err; // what standard error holds
    };
    const Case Cases[] = {
        {QUORIX_NUV_TOOL, {"--help"}, 0, "usage: quorix-nuv ", ""},
        {QUORIX_NUV_TOOL, {"--version"}, 0, "quorix-nuv " QUORIX_VERSION "\n", ""},
        {QUORIX_NUV_TOOL,
         {"--frobnicate"},
         2,
         "",
         "quorix-nuv: unknown argument --frobnicate (quorix-nuv --help lists the options)\n"},
        {QUORIX_NUV_TOOL,
         {"--record", "x"},
         2,
         "",
         "quorix-nuv: --record takes a number from 1 to 255, not x (quorix-nuv --help lists the "
         "options)\n"},
        // In a directory without QUORIX.CFG, as under cron.
        {QUORIX_NUV_TOOL, {}, 2, "", "quorix-nuv: open "},
        {QUORIX_BBS_TOOL, {"--help"}, 0, "usage: quorix-bbs ", ""},
        {QUORIX_BBS_TOOL, {"--version"}, 0, "quorix-bbs " QUORIX_VERSION "\n", ""},
        {QUORIX_BBS_TOOL,
         {"--nodes", "0"},
         2,
         "",
         "quorix-bbs: --nodes takes a number from 1 to 255, not 0 (quorix-bbs --help lists the "
         "options)\n"},
        {QUORIX_BINARY, {"--version"}, 0, "quorix " QUORIX_VERSION "\n", ""},
    };
    for (const Case& K : Cases) {
        SCOPED_TRACE(std::string(K.Program) + " " + (K.Args.empty() ? "" : K.Args[0]));
        DetachedResult R = RunDetached({K.Program, K.Args, Dir.Path(), {}});
        EXPECT_EQ(R.ExitCode, K.Code);
        // An empty Out matches any output here, so the separate check at the end of the loop is
        // what requires silence.
        EXPECT_TRUE(R.Out.starts_with(K.Out)) << R.Out;
        if (std::string(K.Err).empty()) {
            EXPECT_EQ(R.Err, "");
        } else {
            // Only the start is compared, since the text after "open " depends on the run.
            EXPECT_TRUE(R.Err.starts_with(K.Err)) << R.Err;
            // One line.
            EXPECT_EQ(R.Err.find('\n'), R.Err.size() - 1) << R.Err;
        }
        if (std::string(K.Out).empty()) {
            EXPECT_EQ(R.Out, "");
        }
    }
}

} // namespace
