// quorix /V through the real binary: a fixture BBS, the local screen on one
// pseudo-terminal, the caller on a second one. Each key is sent once the door
// has written what comes before its wait and is blocked waiting, so no key is
// thrown away by the purge that begins every wait. The tests check the exact
// bytes the caller receives, the exit code and the files afterwards.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

#include "call/ending.h"
#include "platform/os/files.h"
#include "tests/support/door_session.h"
#include "tests/support/fast_clock.h"
#include "tests/support/fixture.h"
#include "tests/support/pty_run.h"
#include "tests/support/run_detached.h"
#include "tests/support/temp_dir.h"

namespace {

// Plays whole /V calls against a small board and checks what the caller saw and what is left on
// disk. Prepare fills the session's board in memory, a test changes it where its case differs, and
// Start comes last, because the door runs on the board as it stands then. At and Vote send the
// keys, PtyFinish collects the exit code, and Record and the fixture readers then look at the
// files. The expected streams are built from the same small strings the helpers wait for, so a
// changed screen or prompt has to be changed in its builder too.
QUORIX_OVER_BOTH_BACK_ENDS(E2eVoting);

// Limit in milliseconds for each direct wait and for the door to end. The idle test needs about
// four seconds without a key, so the limit has to stay well above that.
constexpr int WaitMs = 10000;

const std::string Save = "\x1b[s";
// Goes back to the position stored by Save and one column to the right, so the next text follows a
// field of one character.
const std::string Past = "\x1b[u\x1b[C";
// The two line ends are part of the pause. When a prompt is repeated below an idle warning, only
// the bare "[P]" comes again.
const std::string Pause = "\r\n\r\n[P]";
const std::string Bright = "\x1b[1;37;40m";
// Two rows down, back to the first column and onto a new line for P4; then a colon on a line of
// its own, and bright white for the text the caller types.
const std::string CommentPrompt =
    "\x1b[2B\x1b[80D\r\nP4\x1b[0;37;40m\r\n\x1b[0;37;40m:\x1b[1;37;40m";

// A comment as the record stores it and the results list it: Wren Hall, 'Y' and "ok" give the name
// in bright white, then " (Y): ok" in normal white.
std::string Comment(const std::string& Voter, char Letter, const std::string& Text) {
    return Bright + Voter + "\x1b[0;37;40m (" + Letter + "): " + Text;
}

// Works for one digit only, N from 0 to 9, since the character is computed from '0'.
std::string Count(int N) {
    return Save + static_cast<char>('0' + N) + Past;
}

// The compact screens of these tests.
const std::string MenuScreen = "Next $\r\n";
// The door replaces the marks: "]" by the name, "!", "@" and "#" by the YES, NO and abstain
// counts, "&" by the vote key and "*" by the answer to the comment question. VoteHead spells out
// the result up to "&".
const std::string VoteScreen = "] !@#\r\nVote &\r\nSay *\r\n";

// The "$" of MenuScreen is replaced by the name, and "More? " is the ContinuePrompt set in
// Prepare; the two must stay the same.
std::string Menu(const std::string& Name) {
    return "Next " + Name + "\r\nMore? ";
}

// The vote screen up to its "&", for a record with these counts.
std::string VoteHead(const std::string& Name, int Yes, int No, int Abstain) {
    // After the name the cursor goes back by its length, 10 columns for Nora Quill, before Past
    // restores the saved position. The counts then follow in the order YES, NO, abstain.
    return Save + Name + "\x1b[" + std::to_string(Name.size()) + "D" + Past + " " + Count(Yes) +
           Count(No) + Count(Abstain) + "\r\nVote ";
}

// Declining at a menu leads straight here; when no applicant is left, the results and their pause
// come first.
const std::string Ending =
    "Bye\r\n" + std::string(CreditFirstHalf) + std::string(CreditSecondHalf) + Pause;

using VoteCall = DoorSession;

// A board with two applicants, Nora Quill and Ben Ash, and the member Wren
// Hall calling on port 1 (or at the keyboard).
enum class Caller { Member, NotInUserFile };

// Fills in the board without running anything, so applicants, users, answer files and
// configuration lines can still be changed afterwards. The order of the users fixes their record
// numbers: with a member as caller, Nora is record 2, which TheThresholds relies on. With
// NotInUserFile the caller gets no user entry, and Nora and Ben each move up by one.
void Prepare(VoteCall& C, bool Remote = true, const std::string& Name = "Wren Hall",
             Caller Kind = Caller::Member) {
    FixtureBbs& B = C.Bbs;
    B.ChainLines = FixtureChainLines(Name, 3, Remote ? 2400 : 0, 1);
    FixtureMarkerPrompts(B);
    B.ContinuePrompt = "More? ";
    B.Screens["NUVMENU.ANS"] = MenuScreen;
    B.Screens["NUVVOTE.ANS"] = VoteScreen;
    // An answer file is named after the first eight characters of the applicant's name, in
    // capitals and with "_" for the space: Nora Quill gives NORA_QUI.USR, Ben Ash gives
    // BEN_ASH.USR.
    B.DataFiles = {{"NUVINTRO.ANS", "Intro\r\n"},
                   {"NUVFINAL.ANS", "Bye\r\n"},
                   {"NORA_QUI.USR", "Answers of Nora\r\n"},
                   {"BEN_ASH.USR", "Answers of Ben\r\n"}};
    if (Kind == Caller::Member) {
        B.Users.push_back({.Name = Name, .SecurityLevel = 50, .SecondLevel = 50});
    }
    B.Users.push_back({.Name = "Nora Quill"});
    B.Users.push_back({.Name = "Ben Ash"});
    B.Applicants = {FixtureApplicant("Nora Quill"), FixtureApplicant("Ben Ash")};
    if (Remote) {
        DoorSessionOnPty(C);
    }
}

void SetThresholds(VoteCall& C, int Yes, int No, bool Wait) {
    C.Bbs.ConfigLines[6] = std::to_string(Yes);
    C.Bbs.ConfigLines[7] = std::to_string(No);
    C.Bbs.ConfigLines[10] = Wait ? "Y" : "N";
}

// Ends the preparation. A test that changes the board later has to write the files itself, as
// changes to C.Bbs no longer reach the running door.
bool Start(VoteCall& C) {
    return DoorSessionStart(C, QUORIX_BINARY, "/V");
}

// A call whose limits are waited out: the door's clock runs ten times faster.
constexpr int ClockSpeed = 10;
bool StartOnFastClock(VoteCall& C) {
    C.Env.push_back(FastClockEnv(ClockSpeed));
    return DoorSessionStart(C, QUORIX_FAST_CLOCK_BINARY, "/V");
}

void At(VoteCall& C, const std::string& Before, const std::string& Keys) {
    DoorSessionAt(C, Before, Keys);
}

// Votes Letter on the applicant whose menu comes next, with a comment when
// Text is given, and passes the pauses.
void Vote(VoteCall& C, char Letter, const std::string* Text = nullptr) {
    // The keys follow the door's fixed order: menu, pause after the answer file, vote key, comment
    // question, closing pause. With Text "new" the question gets "y" and the input "new" plus
    // Enter; without Text it gets "n" and the closing pause comes next. Afterwards the door is at
    // the next menu, or at the results if nobody is left.
    At(C, "More? ", "y");
    At(C, Pause, "x");
    At(C, "Vote " + Save, std::string(1, Letter));
    At(C, "Say " + Save, Text != nullptr ? "y" : "n");
    if (Text != nullptr) {
        At(C, CommentPrompt, *Text + "\r");
    }
    At(C, Pause, "x");
}

std::string CallerBytes(const VoteCall& C) {
    return DoorSessionCallerBytes(C);
}

// Reads the file anew at each call, so it shows the state on disk at that moment. If there are too
// few records it returns an empty one, and the comparison fails instead of reading past the end.
NuvRecord Record(const VoteCall& C, std::size_t I) {
    std::vector<NuvRecord> All = FixtureReadApplicants(C.Bbs);
    return I < All.size() ? All[I] : NuvRecord{};
}

// The same call on a pseudo-terminal and on a telnet connection: the same
// bytes reach the caller.
TEST_P(E2eVoting, OneVoteWithACommentThenDeclineAtTheNextMenu) {
    for (bool Telnet : {false, true}) {
        SCOPED_TRACE(Telnet ? "telnet" : "pty");
        VoteCall C;
        if (Telnet) {
            // Prepared as a local call so that no pseudo-terminal is opened for the caller. The
            // chain lines are then set back to those of a remote call before the telnet connection
            // takes the place of his line.
            Prepare(C, false);
            C.Bbs.ChainLines = FixtureChainLines("Wren Hall", 3, 2400, 1);
            ASSERT_TRUE(DoorSessionOnTelnet(C));
        } else {
            Prepare(C);
        }
        ASSERT_TRUE(Start(C));
        At(C, Pause, "x");
        const std::string Typed = "Fine |12ok";
        Vote(C, 'y', &Typed);
        At(C, "More? ", "n");
        At(C, Pause, "x");
        PtyResult R = PtyFinish(C.S, WaitMs);
        EXPECT_EQ(R.ExitCode, 1);

        // The typed comment comes back as he typed it, with "|12" still in it. Only the stored
        // comment has the colour sequence in its place.
        EXPECT_EQ(CallerBytes(C), "Intro\r\n" + Pause + Menu("Nora Quill") + "Answers of Nora\r\n" +
                                      Pause + VoteHead("Nora Quill", 0, 0, 0) + Save + "Y" + Past +
                                      "\r\nSay " + Save + "Y" + CommentPrompt + Typed + Past +
                                      "\r\n" + Pause + Menu("Ben Ash") + Ending);
        // The vote, the comment with its colour code expanded and the voter;
        // nothing else of the record changes, and Ben's record not at all.
        NuvRecord Nora = FixtureApplicant("Nora Quill");
        Nora.YesVotes = 1;
        Nora.Comments[1] = Comment("Wren Hall", 'Y', "Fine \x1b[1;31;40mok");
        Nora.Voters[1] = "Wren Hall";
        EXPECT_EQ(NuvDifference(Record(C, 0), Nora), "");
        EXPECT_EQ(NuvDifference(Record(C, 1), FixtureApplicant("Ben Ash")), "");
        EXPECT_TRUE(FixtureLogMessages(C.Bbs).empty());
        EXPECT_FALSE(PathExists(C.Bbs.DataDir + "INUSE.FLG"));
    }
}

TEST_P(E2eVoting, NothingToVoteOnShowsPromptOneAndTheResults) {
    struct Case {
        const char* What;
        std::vector<NuvRecord> Applicants;
    };
    NuvRecord Voted = FixtureApplicant("Nora Quill");
    Voted.Voters[1] = "Wren Hall";
    Voted.NoVotes = 1;
    NuvRecord Full = FixtureApplicant("Ben Ash");
    // Every entry from 1 to NuvVoterCount must be taken; a single free one would let the caller
    // vote on Ben.
    for (int V = 1; V <= NuvVoterCount; ++V) {
        Full.Voters[static_cast<std::size_t>(V)] = "Voter " + std::to_string(V);
    }
    NuvRecord Decided = FixtureApplicant("Ben Ash");
    Decided.Validated = true;
    const Case Cases[] = {
        {"no NUV file", {}},
        {"voted on, full voters list, decided", {Voted, Full, Decided}},
    };
    for (const Case& K : Cases) {
        SCOPED_TRACE(K.What);
        VoteCall C;
        Prepare(C);
        C.Bbs.Applicants = K.Applicants;
        ASSERT_TRUE(Start(C));
        // With nothing to vote on, the intro runs into P1 without a pause of its own. The two keys
        // answer the pause after the results and the one at the end of Ending.
        At(C, Pause, "x");
        At(C, Pause, "x");
        PtyResult R = PtyFinish(C.S, WaitMs);
        EXPECT_EQ(R.ExitCode, 1);
        std::string Results = Bright;
        if (K.Applicants.empty()) {
            Results += "P2";
        } else {
            // Only the first record is listed, because it is the one with the caller among its
            // voters. The full and the decided record are passed over, and with no record at all
            // P2 stands alone.
            Results += "\r\n\r\nP3\r\nP10  Nora Quill       YES:0  NO:1\r\n No Comments\r\nP11";
        }
        EXPECT_EQ(CallerBytes(C), "Intro\r\n\r\n\r\nP1\r\n" + Results + Pause + Ending);
    }
}

// Each case is one vote by Wren on Nora. A threshold of 1 is met by that vote and one of 3 is not.
// A threshold of 0 is met without any vote, so in the last case an abstention sets off the
// validation and then the deletion.
TEST_P(E2eVoting, TheThresholds) {
    struct Case {
        const char* What;
        int Yes, No;
        bool Wait;
        char Letter;
        bool Validated, Nuked, Closed;
        std::vector<std::string> Log;
        std::uint8_t HostLevel;
        // AnswersKept means the file is in KeepDir, AnswersErased that it is gone from both
        // directories; with both false it is still in DataDir.
        bool HostDeleted, AnswersKept, AnswersErased, Blacklisted;
    };
    const std::string Valid = "Nora Quill VALIDATED 0 NO 1 YES: WAITING FOR USER TO CALL BACK";
    const std::string Deleted = "Nora Quill DELETED   1 NO 0 YES: WAITING FOR USER TO CALL BACK";
    // Validation sets the host level to 20 with or without the wait, while a deletion that waits
    // leaves it at 10 and the user undeleted. With both thresholds 0 the answers survive the
    // deletion, because the validation before it has already moved them to KeepDir.
    const Case Cases[] = {
        {"YES, decided at once",
         1,
         3,
         false,
         'Y',
         true,
         false,
         true,
         {Valid},
         20,
         false,
         true,
         false,
         false},
        {"YES, waiting for the callback",
         1,
         3,
         true,
         'Y',
         true,
         false,
         false,
         {Valid},
         20,
         false,
         false,
         false,
         false},
        {"NO, decided at once",
         3,
         1,
         false,
         'N',
         false,
         true,
         true,
         {Deleted},
         1,
         true,
         false,
         true,
         true},
        {"NO, the deletion waits for the callback",
         3,
         1,
         true,
         'N',
         false,
         true,
         false,
         {Deleted},
         10,
         false,
         false,
         false,
         false},
        {"both thresholds 0",
         0,
         0,
         false,
         'A',
         true,
         true,
         true,
         {"Nora Quill VALIDATED 0 NO 0 YES: WAITING FOR USER TO CALL BACK",
          "Nora Quill DELETED   0 NO 0 YES: WAITING FOR USER TO CALL BACK"},
         1,
         true,
         true,
         false,
         true},
    };
    for (const Case& K : Cases) {
        SCOPED_TRACE(K.What);
        VoteCall C;
        Prepare(C);
        SetThresholds(C, K.Yes, K.No, K.Wait);
        ASSERT_TRUE(Start(C));
        At(C, Pause, "x");
        Vote(C, K.Letter);
        At(C, "More? ", "n");
        At(C, Pause, "x");
        EXPECT_EQ(PtyFinish(C.S, WaitMs).ExitCode, 1);

        NuvRecord Nora = Record(C, 0);
        EXPECT_EQ(Nora.Validated, K.Validated);
        EXPECT_EQ(Nora.Nuked, K.Nuked);
        EXPECT_EQ(Nora.Closed, K.Closed);
        EXPECT_EQ(Nora.Voters[1], "Wren Hall");
        EXPECT_EQ(FixtureLogMessages(C.Bbs), K.Log);
        HostUserRecord Host = FixtureReadUsers(C.Bbs).at(2);
        EXPECT_EQ(Host.SecurityLevel, K.HostLevel);
        EXPECT_EQ((Host.StatusSet & HostStatusDeleted) != 0, K.HostDeleted);
        // Nora is record 2: her handle and real name are entries 4 and 5.
        std::string Index = FixtureIndexBytes(C.Bbs);
        // A deletion changes one byte, at offset 44, in each of the two entries. As the whole
        // index is compared, an entry removed, moved or marked by mistake would show as well.
        if (K.HostDeleted) {
            Index[4 * HostIndexSize + 44] = Index[5 * HostIndexSize + 44] = '\x01';
        }
        EXPECT_EQ(ReadFileBytes(C.Bbs.HostDataDir + "USERS.IDX"), Index);
        EXPECT_EQ(FileIsRegular(C.Bbs.KeepDir + "NORA_QUI.USR"), K.AnswersKept);
        EXPECT_EQ(FileIsRegular(C.Bbs.DataDir + "NORA_QUI.USR"),
                  !K.AnswersKept && !K.AnswersErased);
        // The file is compared as a whole, so Nora's name has to be there exactly once.
        EXPECT_EQ(PathExists(C.Bbs.DataDir + "BLAKLIST.TXT") &&
                      ReadFileBytes(C.Bbs.DataDir + "BLAKLIST.TXT") == "Nora Quill\r\n",
                  K.Blacklisted);
        // Ben waits as he was.
        EXPECT_EQ(NuvDifference(Record(C, 1), FixtureApplicant("Ben Ash")), "");
    }
}

TEST_P(E2eVoting, ADeletionStopsOnAnIndexOfAnotherLayoutBeforeAnyHostFileChanges) {
    VoteCall C;
    Prepare(C);
    SetThresholds(C, 3, 1, false);
    ASSERT_TRUE(Start(C));
    // While the door waits at its first pause: Nora's real-name entry (the
    // sixth) gets a name length no entry of this layout has.
    const std::string IndexPath = C.Bbs.HostDataDir + "USERS.IDX";
    std::string Index = ReadFileBytes(IndexPath);
    Index[5 * HostIndexSize] = 37;
    WriteFileBytes(IndexPath, Index);
    const std::string Users = ReadFileBytes(C.Bbs.HostDataDir + "USERS.DAT");
    At(C, Pause, "x");
    At(C, "More? ", "y");
    At(C, Pause, "x");
    At(C, "Vote " + Save, "n");
    At(C, "Say " + Save, "n");
    PtyResult R = PtyFinish(C.S, WaitMs);
    EXPECT_EQ(R.ExitCode, 100);
    const std::string Report = "Runtime error 100\r\n";
    std::size_t At = R.Output.find(Report);
    ASSERT_NE(At, std::string::npos) << R.Output;
    EXPECT_EQ(R.Output.find("USERS.IDX "), At + Report.size()) << R.Output;
    EXPECT_NE(R.Output.find("has a name length of 37 in entry 6", At), std::string::npos)
        << R.Output;

    EXPECT_EQ(ReadFileBytes(IndexPath), Index);
    EXPECT_EQ(ReadFileBytes(C.Bbs.HostDataDir + "USERS.DAT"), Users);
    EXPECT_TRUE(FileIsRegular(C.Bbs.DataDir + "NORA_QUI.USR"));
    EXPECT_FALSE(PathExists(C.Bbs.DataDir + "BLAKLIST.TXT"));
    // The vote is not stored: the next call takes it again.
    EXPECT_EQ(NuvDifference(Record(C, 0), FixtureApplicant("Nora Quill")), "");
}

TEST_P(E2eVoting, DecliningAtTheFirstMenuOnlyClosesTheCallersOwnUndecidedRecords) {
    VoteCall C;
    // Prepare already enters Ben as a user, so as caller he must not be added a second time.
    Prepare(C, true, "Ben Ash", Caller::NotInUserFile);
    // Ben now has two records: the open one at index 1, which his call closes, and this voted-out
    // one at index 2, which has to stay as it is.
    NuvRecord Decided = FixtureApplicant("Ben Ash");
    Decided.Nuked = true;
    C.Bbs.Applicants.push_back(Decided);
    ASSERT_TRUE(Start(C));
    At(C, Pause, "x");
    At(C, "More? ", "N");
    At(C, Pause, "x");
    EXPECT_EQ(PtyFinish(C.S, WaitMs).ExitCode, 1);
    // He was not offered his own application.
    EXPECT_EQ(CallerBytes(C), "Intro\r\n" + Pause + Menu("Nora Quill") + Ending);
    NuvRecord Closed = FixtureApplicant("Ben Ash");
    Closed.Closed = true;
    EXPECT_EQ(NuvDifference(Record(C, 0), FixtureApplicant("Nora Quill")), "");
    EXPECT_EQ(NuvDifference(Record(C, 1), Closed), "");
    // Voted out and waiting for his callback: he does not escape it.
    EXPECT_EQ(NuvDifference(Record(C, 2), Decided), "");
}

TEST_P(E2eVoting, ALongNameIsMatchedByItsFirst36Characters) {
    // Cut to 36 characters the name ends in "Worthington I". A comparison of all 38 with the cut
    // name would fail, and he would be offered his own application.
    const std::string Long = "Bartholomew Fitzgerald-Worthington III"; // 38 characters
    VoteCall C;
    // Still an applicant in the user file, as the host cuts his name.
    Prepare(C, true, Long, Caller::NotInUserFile);
    C.Bbs.Applicants = {FixtureApplicant(Long), FixtureApplicant("Nora Quill")};
    C.Bbs.Users.push_back({.Name = Long.substr(0, 36)});
    ASSERT_TRUE(Start(C));
    At(C, Pause, "x");
    At(C, "More? ", "n");
    At(C, Pause, "x");
    EXPECT_EQ(PtyFinish(C.S, WaitMs).ExitCode, 1);
    EXPECT_EQ(CallerBytes(C), "Intro\r\n" + Pause + Menu("Nora Quill") + Ending);
    EXPECT_TRUE(Record(C, 0).Closed);
}

TEST_P(E2eVoting, TenCommentsAndAMissingAnswerFile) {
    VoteCall C;
    Prepare(C);
    NuvRecord Nora = FixtureApplicant("Nora Quill");
    // Fills all ten comments and the first ten voter entries, and leaves the abstain count at 10.
    // The eleventh voter still finds a free entry, but his comment has to replace an old one.
    for (int N = 1; N <= 10; ++N) {
        Nora.Comments[static_cast<std::size_t>(N)] = "old " + std::to_string(N);
        Nora.Voters[static_cast<std::size_t>(N)] = "Voter " + std::to_string(N);
        Nora.AbstainVotes = static_cast<std::uint8_t>(N);
    }
    C.Bbs.Applicants[0] = Nora;
    C.Bbs.DataFiles.erase("NORA_QUI.USR");
    ASSERT_TRUE(Start(C));
    At(C, Pause, "x");
    const std::string Typed = "new";
    // Enter at the vote key counts as an abstention: the count goes from 10 to 11 and the comment
    // carries the letter A. It replaces comment 1, while the voter goes into entry 11.
    Vote(C, '\r', &Typed);
    At(C, "More? ", "y");
    At(C, Pause, "x");
    At(C, "Vote " + Save, "a");
    // Enter at the comment question means no.
    At(C, "Say " + Save, "\r");
    At(C, Pause, "x");
    // The results: the new comment first, then comments 2 to 10.
    std::string Listing = Bright + "\r\n\r\nP3\r\nP10  Nora Quill       YES:0  NO:0\r\n " +
                          Comment("Wren Hall", 'A', "new") + "\r\n";
    for (int N = 2; N <= 10; ++N) {
        Listing += " old " + std::to_string(N) + "\r\n";
    }
    // No line end separates P11 from the next P10. The gap before "YES:" is seven spaces for
    // either name, so the counts are not lined up in a column.
    Listing += "P11P10  Ben Ash       YES:0  NO:0\r\n No Comments\r\nP11";
    At(C, Listing + Pause, "x");
    At(C, Ending, "x");
    EXPECT_EQ(PtyFinish(C.S, WaitMs).ExitCode, 1);
    std::string Shown = CallerBytes(C);
    EXPECT_NE(Shown.find(Menu("Nora Quill") + "Infoform not found for this user" + Pause),
              std::string::npos);
    EXPECT_EQ(Record(C, 0).AbstainVotes, 11);
    EXPECT_EQ(Record(C, 0).Comments[1], Comment("Wren Hall", 'A', "new"));
    EXPECT_EQ(Record(C, 0).Voters[11], "Wren Hall");
    EXPECT_EQ(Record(C, 1).AbstainVotes, 1);
}

TEST_P(E2eVoting, AnAnswerFileOnlyInTheCurrentDirectoryIsNotTheApplicants) {
    VoteCall C;
    Prepare(C);
    // The door runs in the board's directory, which is not DataDir: a file
    // there of the applicant's answer file name is someone else's.
    C.Bbs.DataFiles.erase("NORA_QUI.USR");
    // The board is not on disk before Start, so its directory has to be made here for the file to
    // be in place when the door runs.
    std::filesystem::create_directories(C.Bbs.Root);
    WriteFileBytes(C.Bbs.Root + "NORA_QUI.USR", "not Nora's\r\n");
    ASSERT_TRUE(Start(C));
    At(C, Pause, "x");
    Vote(C, 'n');
    At(C, "More? ", "n");
    At(C, Pause, "x");
    EXPECT_EQ(PtyFinish(C.S, WaitMs).ExitCode, 1);
    // The "N" of the vote is shown in its field, but the "n" at the comment question is not: there
    // Past follows Save directly.
    EXPECT_EQ(CallerBytes(C), "Intro\r\n" + Pause + Menu("Nora Quill") +
                                  "Infoform not found for this user" + Pause +
                                  VoteHead("Nora Quill", 0, 0, 0) + Save + "N" + Past + "\r\nSay " +
                                  Save + Past + "\r\n" + Pause + Menu("Ben Ash") + Ending);
    EXPECT_EQ(Record(C, 0).NoVotes, 1);
    EXPECT_EQ(Record(C, 0).Voters[1], "Wren Hall");
    EXPECT_EQ(ReadFileBytes(C.Bbs.Root + "NORA_QUI.USR"), "not Nora's\r\n");
}

TEST_P(E2eVoting, CarrierLostBeforeTheWriteBackStoresNothing) {
    VoteCall C;
    Prepare(C);
    ASSERT_TRUE(Start(C));
    At(C, Pause, "x");
    At(C, "More? ", "y");
    At(C, Pause, "x");
    At(C, "Vote " + Save, "y");
    // Waits without At, which would also send a key. The line has to drop while the door is
    // blocked at the comment question, when the vote is chosen but not yet written.
    ASSERT_TRUE(PtyWaitForOn(C.S, C.Caller, "Say " + Save, WaitMs));
    ASSERT_TRUE(PtyWaitInputWait(C.S, WaitMs));
    PtyCloseLine(C.S, C.Caller);
    EXPECT_EQ(PtyFinish(C.S, WaitMs).ExitCode, 1);
    EXPECT_EQ(NuvDifference(Record(C, 0), FixtureApplicant("Nora Quill")), "");
    EXPECT_EQ(FixtureLogMessages(C.Bbs), std::vector<std::string>{"Wren Hall DROPPED CARRIER"});
    EXPECT_FALSE(PathExists(C.Bbs.DataDir + "INUSE.FLG"));
}

TEST_P(E2eVoting, AtTheThresholdAnApplicantGoneFromTheUserFileIsClosed) {
    VoteCall C;
    Prepare(C);
    SetThresholds(C, 1, 3, false);
    ASSERT_TRUE(Start(C));
    At(C, Pause, "x");
    At(C, "More? ", "y");
    At(C, Pause, "x");
    // The sysop removes Nora from the user file while the caller reads.
    ASSERT_TRUE(PtyWaitForOn(C.S, C.Caller, "Vote " + Save, WaitMs));
    // Builds USERS.DAT again from the raw records without Nora's, so Ben's record moves up to
    // number 2, where hers was. The index is left alone.
    std::string Users;
    for (const HostUserRecord& U : FixtureReadUsers(C.Bbs)) {
        if (U.Name != "Nora Quill") {
            Users += std::string(reinterpret_cast<const char*>(U.Image.data()), HostUserSize);
        }
    }
    WriteFileBytes(C.Bbs.HostDataDir + "USERS.DAT", Users);
    // The two waits of At are done separately here, because the new user file has to be in place
    // before the vote key is sent.
    ASSERT_TRUE(PtyWaitInputWait(C.S, WaitMs));
    PtySendOn(C.S, C.Caller, "y");
    At(C, "Say " + Save, "n");
    At(C, Pause, "x");
    At(C, "More? ", "n");
    At(C, Pause, "x");
    EXPECT_EQ(PtyFinish(C.S, WaitMs).ExitCode, 1);
    NuvRecord Nora = Record(C, 0);
    EXPECT_TRUE(Nora.Closed);
    // Her case is closed, but the vote that brought it to the threshold is still counted and its
    // voter recorded.
    EXPECT_EQ(Nora.YesVotes, 1);
    EXPECT_EQ(Nora.Voters[1], "Wren Hall");
    EXPECT_EQ(
        FixtureLogMessages(C.Bbs),
        (std::vector<std::string>{"Nora Quill VALIDATED 0 NO 1 YES: WAITING FOR USER TO CALL BACK",
                                  "Nora Quill not in user file, removing from NUV"}));
}

// Another node or the sysop decides or closes the case while the caller
// sits at the vote key: his vote is not stored and no threshold acts, so a
// validated member is never deleted nor a rejected applicant let in.
TEST_P(E2eVoting, ALateVoteNeverUndoesADecision) {
    // In the first four cases the late vote goes against the decision made, so a door working from
    // the record it read earlier would reverse it. In the last two the case is closed without a
    // decision, and either letter alone would bring one.
    struct Case {
        const char* What;
        bool Wait;
        char Letter;
        bool Closed, Nuked, Validated;
    };
    const Case Cases[] = {
        {"validated and closed, then a NO vote", false, 'N', true, false, true},
        {"validated, waiting for the callback, then a NO vote", true, 'N', false, false, true},
        {"nuked, waiting for the callback, then a YES vote", true, 'Y', false, true, false},
        {"nuked and closed, then a YES vote", false, 'Y', true, true, false},
        {"closed by the sysop, then a YES vote", false, 'Y', true, false, false},
        {"closed by the sysop, then a NO vote", true, 'N', true, false, false},
    };
    for (const Case& K : Cases) {
        SCOPED_TRACE(K.What);
        VoteCall C;
        Prepare(C);
        // One vote reaches either threshold.
        SetThresholds(C, 1, 1, K.Wait);
        ASSERT_TRUE(Start(C));
        At(C, Pause, "x");
        At(C, "More? ", "y");
        At(C, Pause, "x");
        ASSERT_TRUE(PtyWaitForOn(C.S, C.Caller, "Vote " + Save, WaitMs));
        ASSERT_TRUE(PtyWaitInputWait(C.S, WaitMs));
        // The decision made elsewhere, as it stands on disk.
        std::vector<NuvRecord> Now = FixtureReadApplicants(C.Bbs);
        Now[0].YesVotes = K.Validated ? 3 : 0;
        Now[0].NoVotes = K.Nuked ? 3 : 0;
        Now[0].Closed = K.Closed;
        Now[0].Nuked = K.Nuked;
        Now[0].Validated = K.Validated;
        std::string Nuv;
        // NuvEncode puts the changed fields into Image; without it the old bytes would be written
        // back and the door would find the case still open.
        for (NuvRecord& R : Now) {
            NuvEncode(R);
            Nuv.append(reinterpret_cast<const char*>(R.Image.data()), NuvRecordSize);
        }
        WriteFileBytes(C.Bbs.DataDir + "quorix.DAT", Nuv);
        // Copies taken before the key is sent. Whatever the door changes in the user file or its
        // index after the vote shows up as a difference from them.
        const std::string Users = ReadFileBytes(C.Bbs.HostDataDir + "USERS.DAT");
        const std::string Index = ReadFileBytes(C.Bbs.HostDataDir + "USERS.IDX");
        PtySendOn(C.S, C.Caller, std::string(1, K.Letter));
        At(C, "Say " + Save, "n");
        At(C, Pause, "x");
        // The call goes on with the next applicant.
        At(C, Menu("Ben Ash"), "n");
        At(C, Pause, "x");
        EXPECT_EQ(PtyFinish(C.S, WaitMs).ExitCode, 1);

        // Compared as a whole file: no count and no voter was added to Nora's record, and
        // declining at Ben's menu left his alone.
        EXPECT_EQ(ReadFileBytes(C.Bbs.DataDir + "quorix.DAT"), Nuv);
        EXPECT_EQ(ReadFileBytes(C.Bbs.HostDataDir + "USERS.DAT"), Users);
        EXPECT_EQ(ReadFileBytes(C.Bbs.HostDataDir + "USERS.IDX"), Index);
        EXPECT_FALSE(PathExists(C.Bbs.DataDir + "BLAKLIST.TXT"));
        EXPECT_TRUE(FileIsRegular(C.Bbs.DataDir + "NORA_QUI.USR"));
        EXPECT_EQ(FixtureLogMessages(C.Bbs),
                  std::vector<std::string>{
                      "Nora Quill was decided meanwhile, vote of Wren Hall not stored"});
    }
}

// A drop file without a name: the caller is offered every open applicant
// (an empty name matches no free voter entry) and no results are listed
// under his empty name.
TEST_P(E2eVoting, ACallerWithoutANameMatchesNoFreeVoterEntry) {
    VoteCall C;
    Prepare(C, true, "", Caller::NotInUserFile);
    ASSERT_TRUE(Start(C));
    At(C, Pause, "x");
    Vote(C, 'y');
    Vote(C, 'n');
    // Both applicants have been voted on, yet P2 comes as it does on a board without records,
    // since an empty name finds no votes of its own.
    At(C, Bright + "P2" + Pause, "x");
    At(C, Ending, "x");
    EXPECT_EQ(PtyFinish(C.S, WaitMs).ExitCode, 1);
    std::string Shown = CallerBytes(C);
    EXPECT_NE(Shown.find(Menu("Nora Quill")), std::string::npos);
    EXPECT_NE(Shown.find(Menu("Ben Ash")), std::string::npos);
    EXPECT_EQ(Record(C, 0).YesVotes, 1);
    EXPECT_EQ(Record(C, 1).NoVotes, 1);
    // Nor does the empty name make him the owner of an application; otherwise his call would have
    // closed the record.
    EXPECT_FALSE(Record(C, 0).Closed);
}

TEST_P(E2eVoting, AKeptAnswerFileNeverReplacesOneInKeepDir) {
    VoteCall C;
    Prepare(C);
    SetThresholds(C, 1, 3, false);
    // The two files have different contents, so the checks can tell which one ended up under which
    // name.
    C.Bbs.DataFiles["NORA_QUI.USR"] = "new answers";
    std::filesystem::create_directories(C.Bbs.KeepDir);
    WriteFileBytes(C.Bbs.KeepDir + "NORA_QUI.USR", "an earlier Nora");
    ASSERT_TRUE(Start(C));
    At(C, Pause, "x");
    Vote(C, 'y');
    At(C, "More? ", "n");
    At(C, Pause, "x");
    EXPECT_EQ(PtyFinish(C.S, WaitMs).ExitCode, 1);
    EXPECT_EQ(ReadFileBytes(FileDiskPath(C.Bbs.KeepDir + "NORA_QUI.USR")), "an earlier Nora");
    // NORA_QUI.USR is taken in KeepDir, so the last of the eight characters gives way to a digit:
    // NORA_QU1.USR.
    EXPECT_EQ(ReadFileBytes(FileDiskPath(C.Bbs.KeepDir + "NORA_QU1.USR")), "new answers");
    EXPECT_TRUE(Record(C, 0).Closed);
    EXPECT_TRUE(Record(C, 0).Validated);
}

TEST_P(E2eVoting, ALocalCallVotesAtTheKeyboard) {
    VoteCall C;
    // No line is opened for the caller, so the same helpers read the local screen and type at the
    // local keyboard.
    Prepare(C, false);
    ASSERT_TRUE(Start(C));
    At(C, Pause, "x");
    Vote(C, 'n');
    At(C, "More? ", "n");
    At(C, Pause, "x");
    PtyResult R = PtyFinish(C.S, WaitMs);
    EXPECT_EQ(R.ExitCode, 1);
    EXPECT_EQ(Record(C, 0).NoVotes, 1);
    EXPECT_EQ(R.Output.find("Installing Fossil"), std::string::npos);
}

// Seconds is the time left after the warning, the value of QUORIX_IDLE_WARNING_SECONDS, not the
// idle time already gone by.
std::string IdleWarning(int Seconds) {
    return "\r\nAre you still there? The call ends in " + std::to_string(Seconds) +
           " seconds without a key.\r\n";
}
const std::string TimedOut = "\r\nNo key came in time: the call ends.\r\n";
// Differs from TimedOut in the log as well: running out of time is logged as OUT OF TIME, a
// missing key as TIMED OUT.
const std::string OutOfTime = "\r\nYour time is up: the call ends.\r\n";

// He walks away halfway through his comment: the call ends as a carrier
// loss at that wait does, his vote not stored, but the log says why.
TEST_P(E2eVoting, AnIdleCallerTimedOutMidCommentStoresNothing) {
    VoteCall C;
    Prepare(C);
    C.Env = {{"QUORIX_IDLE_SECONDS", "2"}, {"QUORIX_IDLE_WARNING_SECONDS", "2"}};
    ASSERT_TRUE(StartOnFastClock(C));
    At(C, Pause, "x");
    At(C, "More? ", "y");
    At(C, Pause, "x");
    At(C, "Vote " + Save, "y");
    At(C, "Say " + Save, "y");
    At(C, CommentPrompt, "Fine");
    PtyResult R = PtyFinish(C.S, WaitMs);
    EXPECT_EQ(R.ExitCode, 1);
    // The warning on both screens, the prompt's last line and his comment so
    // far shown again below it.
    const std::string Colon = "\x1b[0;37;40m:" + Bright;
    const std::string Left = CommentPrompt + "Fine" + IdleWarning(2) + Colon + "Fine" + TimedOut;
    EXPECT_TRUE(CallerBytes(C).ends_with(Left)) << CallerBytes(C);
    EXPECT_NE(R.Output.find(Left), std::string::npos) << R.Output;
    EXPECT_EQ(NuvDifference(Record(C, 0), FixtureApplicant("Nora Quill")), "");
    EXPECT_EQ(NuvDifference(Record(C, 1), FixtureApplicant("Ben Ash")), "");
    EXPECT_EQ(FixtureLogMessages(C.Bbs),
              std::vector<std::string>{"Wren Hall TIMED OUT, call ended"});
    EXPECT_FALSE(PathExists(C.Bbs.DataDir + "INUSE.FLG"));
}

TEST_P(E2eVoting, AKeyAfterTheIdleWarningKeepsTheCallGoing) {
    VoteCall C;
    Prepare(C);
    C.Env = {{"QUORIX_IDLE_SECONDS", "2"}, {"QUORIX_IDLE_WARNING_SECONDS", "30"}};
    ASSERT_TRUE(StartOnFastClock(C));
    // The pause prompt again below the warning.
    At(C, Pause + IdleWarning(30) + "[P]", "x");
    Vote(C, 'y');
    At(C, "More? ", "n");
    At(C, Pause, "x");
    EXPECT_EQ(PtyFinish(C.S, WaitMs).ExitCode, 1);
    EXPECT_EQ(CallerBytes(C), "Intro\r\n" + Pause + IdleWarning(30) + "[P]" + Menu("Nora Quill") +
                                  "Answers of Nora\r\n" + Pause + VoteHead("Nora Quill", 0, 0, 0) +
                                  Save + "Y" + Past + "\r\nSay " + Save + Past + "\r\n" + Pause +
                                  Menu("Ben Ash") + Ending);
    EXPECT_EQ(Record(C, 0).YesVotes, 1);
    EXPECT_EQ(Record(C, 0).Voters[1], "Wren Hall");
    EXPECT_TRUE(FixtureLogMessages(C.Bbs).empty());
}

// The warning comes at the vote key: the screen's line is drawn again below
// it, so his vote lands beside its question, on both screens, and counts.
TEST_P(E2eVoting, TheVoteKeyAfterTheIdleWarningLandsBesideItsQuestion) {
    VoteCall C;
    Prepare(C);
    C.Env = {{"QUORIX_IDLE_SECONDS", "5"}, {"QUORIX_IDLE_WARNING_SECONDS", "30"}};
    ASSERT_TRUE(StartOnFastClock(C));
    At(C, Pause, "x");
    At(C, "More? ", "y");
    At(C, Pause, "x");
    At(C, "Vote " + Save + IdleWarning(30) + "Vote " + Save, "y");
    At(C, "Say " + Save, "n");
    At(C, Pause, "x");
    At(C, "More? ", "n");
    At(C, Pause, "x");
    PtyResult R = PtyFinish(C.S, WaitMs);
    EXPECT_EQ(R.ExitCode, 1);
    const std::string Again = IdleWarning(30) + "Vote " + Save;
    EXPECT_NE(CallerBytes(C).find(VoteHead("Nora Quill", 0, 0, 0) + Save + Again + "Y" + Past),
              std::string::npos)
        << CallerBytes(C);
    EXPECT_NE(R.Output.find(Again), std::string::npos) << R.Output;
    EXPECT_EQ(Record(C, 0).YesVotes, 1);
    EXPECT_EQ(Record(C, 0).Voters[1], "Wren Hall");
}

// CHAIN.TXT line 16 as a WWIV board writes it: two seconds left. The call
// ends when they have passed, in the pause after the intro, where he is
// first told that his time is nearly up.
TEST_P(E2eVoting, TheSecondsLeftInTheDropFileEndTheCall) {
    VoteCall C;
    Prepare(C);
    C.Bbs.ChainLines[15] = "      2.00";
    const auto Begun = std::chrono::steady_clock::now();
    ASSERT_TRUE(StartOnFastClock(C));
    PtyResult R = PtyFinish(C.S, WaitMs);
    const auto Took = std::chrono::steady_clock::now() - Begun;
    EXPECT_EQ(R.ExitCode, 1);
    EXPECT_GE(Took, std::chrono::milliseconds(1900 / ClockSpeed));
    const std::string Warned =
        Pause + "\r\nYour time is nearly up: less than a minute left.\r\n[P]" + OutOfTime;
    EXPECT_EQ(CallerBytes(C), "Intro\r\n" + Warned);
    EXPECT_NE(R.Output.find(Warned), std::string::npos) << R.Output;
    EXPECT_EQ(FixtureLogMessages(C.Bbs),
              std::vector<std::string>{"Wren Hall OUT OF TIME, call ended"});
    EXPECT_EQ(NuvDifference(Record(C, 0), FixtureApplicant("Nora Quill")), "");
    EXPECT_FALSE(PathExists(C.Bbs.DataDir + "INUSE.FLG"));
}

// CHAIN.TXT line 16 holding 0 (or 0.000000), as boards that keep no time
// write it: no limit, the call goes on past its first pause.
TEST_P(E2eVoting, ATimeLeftOfZeroIsNoLimit) {
    for (const char* Left : {"0", "0.000000"}) {
        SCOPED_TRACE(Left);
        VoteCall C;
        Prepare(C);
        C.Bbs.ChainLines[15] = Left;
        ASSERT_TRUE(Start(C));
        At(C, Pause, "x");
        At(C, "More? ", "n");
        At(C, Pause, "x");
        EXPECT_EQ(PtyFinish(C.S, WaitMs).ExitCode, 1);
        EXPECT_EQ(CallerBytes(C).find(OutOfTime), std::string::npos);
        EXPECT_TRUE(FixtureLogMessages(C.Bbs).empty());
    }
}

// A vote screen that asks for the vote twice, each key counted: two callers
// give four YES votes, which reach a YES threshold of 4; the first caller's
// two votes from one voter never shut the record out. quorix --check says
// how many votes a voter casts there.
TEST(E2eVotingScreens, AScreenAskingTwiceCountsBothVotesOfEachVoter) {
    TempDir Dir;
    FixtureBbs B = FixtureDefault(Dir.Path());
    FixtureMarkerPrompts(B);
    B.ContinuePrompt = "More? ";
    B.Screens["NUVMENU.ANS"] = MenuScreen;
    B.Screens["NUVVOTE.ANS"] = "Vote &\r\nAgain &\r\nSay *\r\n";
    B.DataFiles = {{"NUVINTRO.ANS", "Intro\r\n"},
                   {"NUVFINAL.ANS", "Bye\r\n"},
                   {"NORA_QUI.USR", "Answers of Nora\r\n"}};
    B.ConfigLines[6] = "4";
    B.Users.push_back({.Name = "Wren Hall", .SecurityLevel = 50, .SecondLevel = 50});
    B.Users.push_back({.Name = "Kim Kay", .SecurityLevel = 50, .SecondLevel = 50});
    B.Users.push_back({.Name = "Nora Quill"});
    B.Applicants = {FixtureApplicant("Nora Quill")};
    FixtureWrite(B);

    DetachedResult Checked = RunDetached({QUORIX_BINARY, {"--check"}, B.Root, {}});
    EXPECT_NE(Checked.Out.find("a voter casts 2 votes on it (it asks for the vote 2 times, each "
                               "key counted)\n"),
              std::string::npos)
        << Checked.Out;

    const std::string Voters[] = {"Wren Hall", "Kim Kay"};
    for (const std::string& Voter : Voters) {
        SCOPED_TRACE(Voter);
        B.ChainLines = FixtureChainLines(Voter, 2, 0, 0);
        WriteFileBytes(B.DropDir + "CHAIN.TXT", FixtureLines(B.ChainLines, B.LineEnd));
        PtySession S;
        ASSERT_TRUE(PtyStart(S, PtyCommand(QUORIX_BINARY, {"/V"}, B.Root)));
        auto At = [&S](const std::string& Before, const std::string& Keys) {
            ASSERT_TRUE(PtyWaitFor(S, Before, WaitMs)) << "never shown: " << Before;
            ASSERT_TRUE(PtyWaitInputWait(S, WaitMs)) << Before;
            PtySend(S, Keys);
        };
        At(Pause, "x");
        At("More? ", "y");
        At(Pause, "x");
        At("Vote " + Save, "y");
        At("Again " + Save, "y");
        At("Say " + Save, "n");
        At(Pause, "x");
        // The first caller's results show the open case, the second's none.
        At((Voter == "Wren Hall" ? "P11" : "P2") + Pause, "x");
        At("Bye\r\n", "");
        At(Pause, "x");
        EXPECT_EQ(PtyFinish(S, WaitMs).ExitCode, 1);
    }
    NuvRecord Nora = FixtureReadApplicants(B).at(0);
    EXPECT_EQ(Nora.YesVotes, 4);
    EXPECT_EQ(Nora.Voters[1], "Wren Hall");
    EXPECT_EQ(Nora.Voters[2], "Kim Kay");
    EXPECT_TRUE(Nora.Validated);
    EXPECT_TRUE(Nora.Closed);
    EXPECT_EQ(FixtureLogMessages(B), std::vector<std::string>{"Nora Quill VALIDATED 0 NO 4 YES: "
                                                              "WAITING FOR USER TO CALL BACK"});
    EXPECT_EQ(FixtureReadUsers(B).at(3).SecurityLevel, 20);
}

} // namespace
