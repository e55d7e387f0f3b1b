// quorix /C through the real binary: an applicant calls back on a second pty
// and learns how the vote stands; decided cases are finished.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "call/ending.h"
#include "platform/os/files.h"
#include "tests/support/door_session.h"

namespace {

QUORIX_OVER_BOTH_BACK_ENDS(E2eCallback);

constexpr int WaitMs = 10000;

// The bytes ESC [ s store the cursor position. In the expected screen they stand before each value
// filled into the template.
const std::string Save = "\x1b[s";
// ESC [ u returns to the stored position and ESC [ C steps one column right, so the rest of the
// screen goes on one column after the value's start, however long the value was.
const std::string Past = "\x1b[u\x1b[C";
const std::string Pause = "\r\n\r\n[P]";
const std::string Ending =
    "Bye\r\n" + std::string(CreditFirstHalf) + std::string(CreditSecondHalf) + Pause;

// The check screen for Nora Quill with one YES vote and Wren's comment.
const std::string CheckScreen = Save + "Nora Quill\x1b[10D" + Past + " " + Save + "1" + Past +
                                Save + "0" + Past + " " + Save + " Welcome" + Past + "\r\n";

// Builds an equal record on each call, so a test can put one on the board and later compare the
// file with a fresh one. The screen shows just " Welcome" of this comment: the part after the
// colon, with its leading space.
NuvRecord Nora() {
    NuvRecord R = FixtureApplicant("Nora Quill");
    R.YesVotes = 1;
    R.Comments[1] = "\x1b[1;37;40mWren\x1b[0;37;40m (Y): Welcome";
    R.Voters[1] = "Wren";
    return R;
}

// Nora Quill (or Name) calls back on port 1, or at the keyboard.
void Prepare(DoorSession& D, bool Remote = true, const std::string& Name = "Nora Quill") {
    // Only fills in the description of the board. Tests change D.Bbs further after this call, so
    // such changes belong before DoorSessionStart, which runs the door on it.
    FixtureBbs& B = D.Bbs;
    B.ChainLines = FixtureChainLines(Name, 3, Remote ? 2400 : 0, 1);
    FixtureMarkerPrompts(B);
    // Template behind CheckScreen: the first three characters yield the name and ESC [ 10 D, ten
    // columns back for the ten characters of "Nora Quill"; ! yields 1, @ yields 0 and $ the
    // comment. The two spaces and the line end come out as they are.
    B.Screens["NUVcheck.ANS"] = "]&* !@ $\r\n";
    B.DataFiles = {{"NUVINTRO.ANS", "Intro\r\n"},
                   {"NUVFINAL.ANS", "Bye\r\n"},
                   {"NORA_QUI.USR", "Answers of Nora\r\n"}};
    // The user record takes at most 36 characters of the name, while the drop file above gets all
    // of it. The record goes behind the sysop's, so tests read it back as at(1).
    B.Users.push_back({.Name = Name.substr(0, 36)});
    B.Applicants = {Nora()};
    if (Remote) {
        DoorSessionOnPty(D);
    }
}

TEST_P(E2eCallback, TheVoteStillOpen) {
    DoorSession D;
    Prepare(D);
    ASSERT_TRUE(DoorSessionStart(D, QUORIX_BINARY, "/C"));
    // One key for the pause after the verdict, one for the pause after the closing screen.
    DoorSessionAt(D, Pause, "x");
    DoorSessionAt(D, Pause, "x");
    EXPECT_EQ(PtyFinish(D.S, WaitMs).ExitCode, 1);
    // The marker prompt tells which branch ran: P7 for an open vote, P6 for a validated applicant,
    // P5 for one voted out.
    EXPECT_EQ(DoorSessionCallerBytes(D), CheckScreen + "P7" + Pause + Ending);
    // An undecided case must stay open, so the record is compared whole with an untouched Nora().
    EXPECT_EQ(NuvDifference(FixtureReadApplicants(D.Bbs).at(0), Nora()), "");
    EXPECT_TRUE(FixtureLogMessages(D.Bbs).empty());
    EXPECT_FALSE(PathExists(D.Bbs.DataDir + "INUSE.FLG"));
}

TEST_P(E2eCallback, AValidatedApplicantKeepsHisAnswersAndTheCaseCloses) {
    // Both flags set counts as validated: nothing is deleted.
    for (bool AlsoNuked : {false, true}) {
        SCOPED_TRACE(AlsoNuked ? "validated and nuked" : "validated");
        DoorSession D;
        Prepare(D);
        D.Bbs.Applicants[0].Validated = true;
        D.Bbs.Applicants[0].Nuked = AlsoNuked;
        D.Bbs.Users.back().SecurityLevel = 20; // as the validation left him
        ASSERT_TRUE(DoorSessionStart(D, QUORIX_BINARY, "/C"));
        DoorSessionAt(D, Pause, "x");
        DoorSessionAt(D, Pause, "x");
        EXPECT_EQ(PtyFinish(D.S, WaitMs).ExitCode, 1);
        EXPECT_EQ(DoorSessionCallerBytes(D), CheckScreen + "P6" + Pause + Ending);
        // Starts from the record put on the board and changes one flag, so the comparison also
        // fails if the door alters any other field that NuvDifference looks at.
        NuvRecord Expected = D.Bbs.Applicants[0];
        Expected.Closed = true;
        EXPECT_EQ(NuvDifference(FixtureReadApplicants(D.Bbs).at(0), Expected), "");
        // The answers file has to turn up in KeepDir with the same bytes and be gone from DataDir,
        // so it is moved and not just copied.
        EXPECT_EQ(ReadFileBytes(FileDiskPath(D.Bbs.KeepDir + "NORA_QUI.USR")),
                  "Answers of Nora\r\n");
        EXPECT_FALSE(FileIsRegular(D.Bbs.DataDir + "NORA_QUI.USR"));
        EXPECT_EQ(FixtureLogMessages(D.Bbs),
                  std::vector<std::string>{"Nora Quill CALLED BACK he is validated"});
        EXPECT_EQ(FixtureReadUsers(D.Bbs).at(1).SecurityLevel, 20);
    }
}

TEST_P(E2eCallback, AVotedOutApplicantIsDeletedToldAndHungUp) {
    DoorSession D;
    Prepare(D);
    D.Bbs.Applicants[0].Nuked = true;
    // USERS.IDX as the host left it after Nora changed her real name: her
    // entries at 1 and 3, apart, the sysop's real name between them.
    D.Bbs.Users.back().RealName = "Eleanor Quill";
    // Each pair is a user's index and the kind of name: 0 is the sysop, 1 is Nora. An update that
    // stopped at her first entry, or took her entries to be neighbours, would miss entry 3 or hit
    // the sysop's entry 2.
    D.Bbs.IndexNames = {{0, HostIndexName::Handle},
                        {1, HostIndexName::Handle},
                        {0, HostIndexName::RealName},
                        {1, HostIndexName::RealName}};
    ASSERT_TRUE(DoorSessionStart(D, QUORIX_BINARY, "/C"));
    DoorSessionAt(D, Pause, "x");
    // A single pause was answered: this branch ends after P5, so waiting for a second pause would
    // wait for text that does not come.
    PtyResult R = PtyFinish(D.S, WaitMs);
    EXPECT_EQ(R.ExitCode, 1);
    // No closing screen, no credit line.
    EXPECT_EQ(DoorSessionCallerBytes(D), CheckScreen + "P5\n\r" + Pause);
    NuvRecord Expected = D.Bbs.Applicants[0];
    Expected.Closed = true;
    EXPECT_EQ(NuvDifference(FixtureReadApplicants(D.Bbs).at(0), Expected), "");
    HostUserRecord Host = FixtureReadUsers(D.Bbs).at(1);
    EXPECT_EQ(Host.SecurityLevel, 1);
    EXPECT_NE(Host.StatusSet & HostStatusDeleted, 0);
    // Her two Deleted bytes, and not a byte more.
    std::string Index = FixtureIndexBytes(D.Bbs);
    // Byte 44 of an entry is its Deleted byte. Setting it in entries 1 and 3 of the index as first
    // written gives the whole expected file, so a change to the sysop's entries fails too.
    Index[1 * HostIndexSize + 44] = Index[3 * HostIndexSize + 44] = '\x01';
    EXPECT_EQ(ReadFileBytes(D.Bbs.HostDataDir + "USERS.IDX"), Index);
    EXPECT_EQ(ReadFileBytes(D.Bbs.DataDir + "BLAKLIST.TXT"), "Nora Quill\r\n");
    EXPECT_FALSE(FileIsRegular(D.Bbs.DataDir + "NORA_QUI.USR"));
    EXPECT_EQ(FixtureLogMessages(D.Bbs),
              std::vector<std::string>{"Nora Quill CALLED BACK he is NUKED"});
    // Unlike the open vote, this ending leaves the flag file in place.
    EXPECT_TRUE(PathExists(D.Bbs.DataDir + "INUSE.FLG"));
}

TEST_P(E2eCallback, TheFirstOpenRecordIsTheOneDecided) {
    DoorSession D;
    Prepare(D);
    NuvRecord Decided = Nora();
    Decided.Validated = true;
    NuvRecord Gone = Nora();
    Gone.Closed = true;
    Gone.Nuked = true;
    // All three records carry the caller's name. Taking the first would treat him as voted out,
    // taking the third would tell him the vote is open; the closed one must be skipped and the
    // search must end at the second.
    D.Bbs.Applicants = {Gone, Decided, Nora()};
    ASSERT_TRUE(DoorSessionStart(D, QUORIX_BINARY, "/C"));
    DoorSessionAt(D, Pause, "x");
    DoorSessionAt(D, Pause, "x");
    EXPECT_EQ(PtyFinish(D.S, WaitMs).ExitCode, 1);
    std::vector<NuvRecord> Records = FixtureReadApplicants(D.Bbs);
    ASSERT_EQ(Records.size(), 3u);
    EXPECT_EQ(NuvDifference(Records[0], Gone), "");
    EXPECT_TRUE(Records[1].Closed);
    EXPECT_EQ(NuvDifference(Records[2], Nora()), "");
}

TEST_P(E2eCallback, NoOpenRecordOfTheCaller) {
    struct Case {
        const char* What;
        bool Remote;
        bool FlagBefore;
    };
    const Case Cases[] = {{"remote", true, false}, {"local, a flag left by /N", false, true}};
    for (const Case& C : Cases) {
        SCOPED_TRACE(C.What);
        DoorSession D;
        Prepare(D, C.Remote);
        // The caller's one record is closed, so the search finds nothing although the name is in
        // the file.
        D.Bbs.Applicants[0].Closed = true;
        // The flag has to be gone afterwards whether or not it was there before the run.
        if (C.FlagBefore) {
            D.Bbs.DataFiles["INUSE.FLG"] = "";
        }
        ASSERT_TRUE(DoorSessionStart(D, QUORIX_BINARY, "/C"));
        DoorSessionAt(D, Pause, "x");
        DoorSessionAt(D, Pause, "x");
        PtyResult R = PtyFinish(D.S, WaitMs);
        EXPECT_EQ(R.ExitCode, 1);
        std::string Shown = "\n\rYour name was not found." + Pause + Ending;
        // The remote caller's pty carries nothing but the door's text, so it is compared whole. A
        // local run has no such pty, and the text is searched for in the output of the door's own
        // terminal.
        if (C.Remote) {
            EXPECT_EQ(DoorSessionCallerBytes(D), Shown);
        } else {
            EXPECT_NE(R.Output.find(Shown), std::string::npos);
        }
        EXPECT_FALSE(PathExists(D.Bbs.DataDir + "INUSE.FLG"));
        EXPECT_EQ(NuvDifference(FixtureReadApplicants(D.Bbs).at(0), D.Bbs.Applicants[0]), "");
    }
}

TEST_P(E2eCallback, ALongNameIsFoundByItsFirst36Characters) {
    // 45 characters; the first 36 end in "Fitzgerald-Wo". The drop file gives the full name, the
    // user record the short one, and the log line is expected with the short one.
    const std::string Long = "Maximilian Bartholomew Fitzgerald-Worthington";
    DoorSession D;
    Prepare(D, true, Long);
    NuvRecord R = FixtureApplicant(Long);
    R.Validated = true;
    D.Bbs.Applicants = {R};
    D.Bbs.Users.back().SecurityLevel = 20;
    ASSERT_TRUE(DoorSessionStart(D, QUORIX_BINARY, "/C"));
    DoorSessionAt(D, Pause, "x");
    DoorSessionAt(D, Pause, "x");
    EXPECT_EQ(PtyFinish(D.S, WaitMs).ExitCode, 1);
    EXPECT_TRUE(FixtureReadApplicants(D.Bbs).at(0).Closed);
    EXPECT_EQ(FixtureLogMessages(D.Bbs),
              std::vector<std::string>{Long.substr(0, 36) + " CALLED BACK he is validated"});
}

} // namespace
