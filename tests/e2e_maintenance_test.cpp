// quorix /M through the real binary: the NUV file reconciled with what the
// sysop changed by hand in USERS.DAT, checked by the exact bytes of the files
// afterwards.
#include "store/write_journal.h"
#include "tests/support/fixture.h"
#include "tests/support/pty_run.h"
#include "tests/support/run_detached.h"
#include "tests/support/temp_dir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace {

const std::string MaintenanceBanner =
    "\r\nQUORIX Maintanence being run... please wait this will only take a second\r\n";

constexpr std::size_t ClosedByte = 4683;
constexpr std::size_t NukedByte = 4684;
constexpr std::size_t ValidatedByte = 4685;

PtyResult RunDoor(const FixtureBbs& Bbs, const std::string& Mode = "/M") {
    return PtyRunProgram(PtyCommand(QUORIX_BINARY, {Mode}, Bbs.Root));
}

// The summary /M ends with: what its pass changed.
std::string Summary(int Examined, int Validated, int VotedOut, int Closed) {
    return std::to_string(Examined) + (Examined == 1 ? " record" : " records") +
           " examined: " + std::to_string(Validated) + " validated, " + std::to_string(VotedOut) +
           " voted out, " + std::to_string(Closed) + " closed by this pass\r\n";
}
const std::string Created = "No NUV file yet: made one holding only its placeholder record\r\n";

// One /M run that must end normally and show nothing but the banner and its
// summary.
void RunMaintenanceOk(const FixtureBbs& Bbs, const std::string& Summary) {
    PtyResult R = RunDoor(Bbs);
    EXPECT_EQ(R.Output, MaintenanceBanner + Summary);
    EXPECT_EQ(R.ExitCode, 0);
}

std::string NuvPath(const FixtureBbs& Bbs) {
    return Bbs.DataDir + "quorix.DAT";
}

std::string NuvBytes(const FixtureBbs& Bbs) {
    return ReadFileBytes(NuvPath(Bbs));
}

std::string ImageOf(NuvRecord R) {
    NuvEncode(R);
    return std::string(reinterpret_cast<const char*>(R.Image.data()), NuvRecordSize);
}

// The record's bytes with the given flag bytes set to 1.
std::string WithFlags(NuvRecord R, const std::vector<std::size_t>& Flags) {
    std::string Bytes = ImageOf(R);
    for (std::size_t Flag : Flags) {
        Bytes[Flag] = '\x01';
    }
    return Bytes;
}

// An open applicant whose record carries bytes the door does not name:
// the reserved bytes 37 and 38 and characters beyond the strings' lengths.
NuvRecord BusyApplicant(const std::string& Name) {
    NuvRecord R = FixtureApplicant(Name);
    R.Image[37] = 0xAA;
    R.Image[38] = 0xBB;
    R.Image[30] = 'x';                 // inside Name's field, past its length
    R.Image[73 + 200] = 'y';           // an empty comment slot
    R.Image[2633 + 41 * 49 + 5] = 'z'; // the last voter slot
    return R;
}

// Changes one byte of a user's record in USERS.DAT, as the sysop's editor
// would, leaving every other file as it is.
void PatchUser(const FixtureBbs& Bbs, std::size_t Number, std::size_t Offset, std::uint8_t Value) {
    std::string Path = Bbs.HostDataDir + "USERS.DAT";
    std::string Users = ReadFileBytes(Path);
    Users[Number * HostUserSize + Offset] = static_cast<char>(Value);
    WriteFileBytes(Path, Users);
}

constexpr std::size_t SecurityLevelOffset = 451;

TEST(E2eMaintenance, NoNuvFileGetsThePlaceholderAndNoLogLine) {
    for (const char* Mode : {"/M", "/m", "/MAINT", "-m"}) {
        TempDir Dir;
        FixtureBbs Bbs = FixtureDefault(Dir.Path());
        FixtureWrite(Bbs);
        PtyResult R = RunDoor(Bbs, Mode);
        EXPECT_EQ(R.Output, MaintenanceBanner + Created) << Mode;
        EXPECT_EQ(R.ExitCode, 0) << Mode;
        std::string Expected(NuvRecordSize, '\0');
        Expected[0] = 4;
        Expected.replace(1, 4, "TEMP");
        Expected[ClosedByte] = 1;
        EXPECT_EQ(NuvBytes(Bbs), Expected) << Mode;
        EXPECT_FALSE(PathExists(Bbs.DataDir + "QUORIX.LOG")) << Mode;
    }
}

TEST(E2eMaintenance, LevelChangedBySysopSetsItsFlagOnceOverTwoRuns) {
    struct Case {
        int NewUserLevel;
        std::uint8_t Level;
        std::vector<std::size_t> Flags;
        std::vector<std::string> Log;
    };
    const Case Cases[] = {
        {10, 20, {ValidatedByte}, {"Jane Doe VALIDATED by Sysop, removing from NUV"}},
        {10, 5, {NukedByte}, {"Jane Doe CHANGED by Sysop, removing from NUV"}},
        {10, 10, {}, {}},
        // Levels are compared as signed numbers.
        {-1, 0, {ValidatedByte}, {"Jane Doe VALIDATED by Sysop, removing from NUV"}},
        {300, 255, {NukedByte}, {"Jane Doe CHANGED by Sysop, removing from NUV"}},
    };
    for (const Case& C : Cases) {
        SCOPED_TRACE(testing::Message() << C.NewUserLevel << " " << int(C.Level));
        TempDir Dir;
        FixtureBbs Bbs = FixtureDefault(Dir.Path());
        Bbs.ConfigLines[8] = std::to_string(C.NewUserLevel);
        Bbs.Users.push_back({.Name = "Jane Doe", .SecurityLevel = C.Level});
        NuvRecord Jane = BusyApplicant("Jane Doe");
        Bbs.Applicants = {Jane};
        Bbs.DataFiles["Jane_Doe.USR"] = "answers";
        FixtureWrite(Bbs);
        std::string Users = ReadFileBytes(Bbs.HostDataDir + "USERS.DAT");
        std::string Expected = WithFlags(Jane, C.Flags);
        const bool Up = C.Level > C.NewUserLevel, Down = C.Level < C.NewUserLevel;
        for (int Run = 1; Run <= 2; ++Run) {
            // The second pass changes nothing.
            RunMaintenanceOk(Bbs, Run == 1 ? Summary(1, Up, Down, 0) : Summary(1, 0, 0, 0));
            EXPECT_EQ(NuvBytes(Bbs), Expected) << "run " << Run;
            EXPECT_EQ(FixtureLogMessages(Bbs), C.Log) << "run " << Run;
        }
        EXPECT_EQ(ReadFileBytes(Bbs.HostDataDir + "USERS.DAT"), Users);
        EXPECT_TRUE(PathExists(Bbs.DataDir + "Jane_Doe.USR"));
        EXPECT_FALSE(PathExists(Bbs.DataDir + "BLAKLIST.TXT"));
    }
}

TEST(E2eMaintenance, LevelRaisedThenLoweredOnALaterRunSetsBothFlags) {
    TempDir Dir;
    FixtureBbs Bbs = FixtureDefault(Dir.Path());
    Bbs.Users.push_back({.Name = "Jane Doe", .SecurityLevel = 20});
    NuvRecord Jane = FixtureApplicant("Jane Doe");
    Bbs.Applicants = {Jane};
    FixtureWrite(Bbs);
    RunMaintenanceOk(Bbs, Summary(1, 1, 0, 0));
    EXPECT_EQ(NuvBytes(Bbs), WithFlags(Jane, {ValidatedByte}));
    PatchUser(Bbs, 1, SecurityLevelOffset, 5);
    RunMaintenanceOk(Bbs, Summary(1, 0, 1, 0));
    RunMaintenanceOk(Bbs, Summary(1, 0, 0, 0));
    EXPECT_EQ(NuvBytes(Bbs), WithFlags(Jane, {ValidatedByte, NukedByte}));
    EXPECT_EQ(FixtureLogMessages(Bbs), (std::vector<std::string>{
                                           "Jane Doe VALIDATED by Sysop, removing from NUV",
                                           "Jane Doe CHANGED by Sysop, removing from NUV",
                                       }));
}

TEST(E2eMaintenance, DeletedUserIsClosedErasedAndBlacklisted) {
    struct Case {
        std::uint8_t Level;
        std::vector<std::size_t> Flags;
        std::vector<std::string> Log;
    };
    const Case Cases[] = {
        {10, {ClosedByte}, {}},
        // Both apply in the same pass: the level line and flag, then the close.
        {20, {ValidatedByte, ClosedByte}, {"Jane Doe VALIDATED by Sysop, removing from NUV"}},
    };
    for (const Case& C : Cases) {
        SCOPED_TRACE(int(C.Level));
        TempDir Dir;
        FixtureBbs Bbs = FixtureDefault(Dir.Path());
        Bbs.Users.push_back({.Name = "Jane Doe", .SecurityLevel = C.Level, .StatusSet = 0x0102});
        Bbs.Users.push_back({.Name = "Bob", .SecurityLevel = 10});
        NuvRecord Jane = BusyApplicant("Jane Doe");
        NuvRecord Bob = FixtureApplicant("Bob");
        Bbs.Applicants = {Jane, Bob};
        Bbs.DataFiles["Jane_Doe.USR"] = "Jane's answers";
        Bbs.DataFiles["Bob.USR"] = "Bob's answers";
        FixtureWrite(Bbs);
        std::string Users = ReadFileBytes(Bbs.HostDataDir + "USERS.DAT");
        std::string Expected = WithFlags(Jane, C.Flags) + ImageOf(Bob);
        for (int Run = 1; Run <= 2; ++Run) {
            RunMaintenanceOk(Bbs, Run == 1 ? Summary(2, C.Level > 10, 0, 1) : Summary(2, 0, 0, 0));
            EXPECT_EQ(NuvBytes(Bbs), Expected) << "run " << Run;
            EXPECT_EQ(FixtureLogMessages(Bbs), C.Log) << "run " << Run;
            // Closed by the first run, the name is listed only once.
            EXPECT_EQ(ReadFileBytes(Bbs.DataDir + "BLAKLIST.TXT"), "Jane Doe\r\n") << "run " << Run;
        }
        EXPECT_FALSE(PathExists(Bbs.DataDir + "Jane_Doe.USR"));
        EXPECT_EQ(ReadFileBytes(Bbs.DataDir + "Bob.USR"), "Bob's answers");
        EXPECT_FALSE(PathExists(Bbs.KeepDir + "Jane_Doe.USR"));
        EXPECT_EQ(ReadFileBytes(Bbs.HostDataDir + "USERS.DAT"), Users);
    }
}

TEST(E2eMaintenance, ABoardWrittenOnLinuxIsReadLineByLine) {
    // QUORIX.CFG and nuvstr.ans as a Linux editor saves them (LF alone), and
    // a BLAKLIST.TXT whose last line came from `echo >>`.
    TempDir Dir;
    FixtureBbs Bbs = FixtureDefault(Dir.Path());
    Bbs.LineEnd = "\n";
    Bbs.ConfigLines[8] = "15 the level of new users";
    Bbs.Users.push_back({.Name = "Jane Doe", .SecurityLevel = 15, .StatusSet = 0x0102});
    Bbs.Users.push_back({.Name = "Bob", .SecurityLevel = 20});
    NuvRecord Jane = FixtureApplicant("Jane Doe");
    NuvRecord Bob = FixtureApplicant("Bob");
    Bbs.Applicants = {Jane, Bob};
    Bbs.DataFiles["Jane_Doe.USR"] = "Jane's answers";
    Bbs.DataFiles["BLAKLIST.TXT"] = "Ann Other\n";
    FixtureWrite(Bbs);
    RunMaintenanceOk(Bbs, Summary(2, 1, 0, 1));
    EXPECT_EQ(NuvBytes(Bbs), WithFlags(Jane, {ClosedByte}) + WithFlags(Bob, {ValidatedByte}));
    EXPECT_EQ(FixtureLogMessages(Bbs),
              std::vector<std::string>{"Bob VALIDATED by Sysop, removing from NUV"});
    EXPECT_EQ(ReadFileBytes(Bbs.DataDir + "BLAKLIST.TXT"), "Ann Other\nJane Doe\r\n");
    EXPECT_FALSE(PathExists(Bbs.DataDir + "Jane_Doe.USR"));
}

TEST(E2eMaintenance, FilesOnlyInTheCurrentDirectoryAreNotTheBoards) {
    // /M runs in the board's directory, which is not DataDir: the files of
    // these names there belong to something else.
    const std::map<std::string, std::string> Elsewhere = {
        {"BLAKLIST.TXT", "someone\r\n"},
        {"QUORIX.LOG", "another log\r\n"},
        {"quorix.DAT", "not a NUV file"},
    };
    for (bool Applicants : {false, true}) {
        SCOPED_TRACE(Applicants ? "two applicants" : "no NUV file");
        TempDir Dir;
        FixtureBbs Bbs = FixtureDefault(Dir.Path());
        NuvRecord Jane = FixtureApplicant("Jane Doe");
        NuvRecord Bob = FixtureApplicant("Bob");
        if (Applicants) {
            Bbs.Users.push_back({.Name = "Jane Doe", .StatusSet = 0x0102});
            Bbs.Users.push_back({.Name = "Bob", .SecurityLevel = 20});
            Bbs.Applicants = {Jane, Bob};
        }
        FixtureWrite(Bbs);
        for (const auto& [Name, Bytes] : Elsewhere) {
            WriteFileBytes(Bbs.Root + Name, Bytes);
        }
        RunMaintenanceOk(Bbs, Applicants ? Summary(2, 1, 0, 1) : Created);
        if (Applicants) {
            EXPECT_EQ(NuvBytes(Bbs),
                      WithFlags(Jane, {ClosedByte}) + WithFlags(Bob, {ValidatedByte}));
            EXPECT_EQ(ReadFileBytes(Bbs.DataDir + "BLAKLIST.TXT"), "Jane Doe\r\n");
            EXPECT_EQ(FixtureLogMessages(Bbs),
                      std::vector<std::string>{"Bob VALIDATED by Sysop, removing from NUV"});
        } else {
            EXPECT_EQ(NuvBytes(Bbs), ImageOf(NuvPlaceholder()));
        }
        for (const auto& [Name, Bytes] : Elsewhere) {
            EXPECT_EQ(ReadFileBytes(Bbs.Root + Name), Bytes) << Name;
        }
    }
}

TEST(E2eMaintenance, ClosedRecordsAreWrittenBackUnchangedAndNeverLookedUp) {
    // "Ghost" is in no user file: looked up, it would be logged and
    // blacklisted. Its flag bytes are values the door never writes.
    NuvRecord Ghost = BusyApplicant("Ghost");
    Ghost.Image[ClosedByte] = 7;
    Ghost.Image[NukedByte] = 9;
    Ghost = NuvDecode(Ghost.Image.data());
    NuvRecord Jane = FixtureApplicant("Jane Doe");
    {
        TempDir Dir;
        FixtureBbs Bbs = FixtureDefault(Dir.Path());
        Bbs.Users.push_back({.Name = "Jane Doe", .SecurityLevel = 10});
        Bbs.Applicants = {Ghost, Jane, NuvPlaceholder()};
        Bbs.DataFiles["Ghost.USR"] = "old answers";
        FixtureWrite(Bbs);
        std::string Before = NuvBytes(Bbs);
        RunMaintenanceOk(Bbs, Summary(3, 0, 0, 0));
        EXPECT_EQ(NuvBytes(Bbs), Before);
        EXPECT_TRUE(FixtureLogMessages(Bbs).empty());
        EXPECT_TRUE(PathExists(Bbs.DataDir + "Ghost.USR"));
        EXPECT_FALSE(PathExists(Bbs.DataDir + "BLAKLIST.TXT"));
    }
    {
        // With every record closed USERS.DAT is not even opened.
        TempDir Dir;
        FixtureBbs Bbs = FixtureDefault(Dir.Path());
        Bbs.Applicants = {Ghost, NuvPlaceholder()};
        FixtureWrite(Bbs);
        std::filesystem::remove(Bbs.HostDataDir + "USERS.DAT");
        std::string Before = NuvBytes(Bbs);
        RunMaintenanceOk(Bbs, Summary(2, 0, 0, 0));
        EXPECT_EQ(NuvBytes(Bbs), Before);
    }
}

TEST(E2eMaintenance, ApplicantMissingFromTheUserFileIsClosedNotBanned) {
    TempDir Dir;
    FixtureBbs Bbs = FixtureDefault(Dir.Path());
    // Only a name that differs in case: not the applicant.
    Bbs.Users.push_back({.Name = "jane doe", .SecurityLevel = 20});
    Bbs.Users.push_back({.Name = "Bob", .SecurityLevel = 20});
    NuvRecord Jane = BusyApplicant("Jane Doe");
    NuvRecord Bob = FixtureApplicant("Bob");
    Bbs.Applicants = {Jane, Bob};
    Bbs.DataFiles["Jane_Doe.USR"] = "answers";
    FixtureWrite(Bbs);
    for (int Run = 1; Run <= 2; ++Run) {
        RunMaintenanceOk(Bbs, Run == 1 ? Summary(2, 1, 0, 1) : Summary(2, 0, 0, 0));
        // The records after the missing one are still reconciled.
        EXPECT_EQ(NuvBytes(Bbs), WithFlags(Jane, {ClosedByte}) + WithFlags(Bob, {ValidatedByte}));
        EXPECT_EQ(FixtureLogMessages(Bbs), (std::vector<std::string>{
                                               "Jane Doe not in user file, removing from NUV",
                                               "Bob VALIDATED by Sysop, removing from NUV",
                                           }));
        // The host may have renamed him or changed the case of his name:
        // neither banned nor his answers thrown away.
        EXPECT_FALSE(PathExists(Bbs.DataDir + "BLAKLIST.TXT"));
        EXPECT_EQ(ReadFileBytes(Bbs.DataDir + "Jane_Doe.USR"), "answers");
    }
}

TEST(E2eMaintenance, ChangesAnywhereAmongManyRecords) {
    // 40 applicants; the sysop raised the first, two that stand side by
    // side in the middle and the last.
    TempDir Dir;
    FixtureBbs Bbs = FixtureDefault(Dir.Path());
    const std::vector<int> Raised = {0, 15, 16, 39};
    std::string Expected;
    std::vector<std::string> Log;
    for (int I = 0; I < 40; ++I) {
        std::string Name = "Member " + std::to_string(I);
        bool Up = std::find(Raised.begin(), Raised.end(), I) != Raised.end();
        Bbs.Users.push_back({.Name = Name, .SecurityLevel = std::uint8_t(Up ? 20 : 10)});
        NuvRecord R = BusyApplicant(Name);
        Bbs.Applicants.push_back(R);
        Expected += Up ? WithFlags(R, {ValidatedByte}) : ImageOf(R);
        if (Up) {
            Log.push_back(Name + " VALIDATED by Sysop, removing from NUV");
        }
    }
    FixtureWrite(Bbs);
    RunMaintenanceOk(Bbs, Summary(40, 4, 0, 0));
    EXPECT_EQ(NuvBytes(Bbs), Expected);
    EXPECT_EQ(FixtureLogMessages(Bbs), Log);
}

// Run from cron there is no local screen, and the summary goes to standard
// output for the job's mail; a record the pass leaves for the sysop gets a
// line of its own.
TEST(E2eMaintenance, WithNoTerminalTheSummaryGoesToStandardOutput) {
    TempDir Dir;
    FixtureBbs Bbs = FixtureDefault(Dir.Path());
    Bbs.Users.push_back({.Name = "Jane Doe", .SecurityLevel = 20});
    Bbs.Users.push_back({.Name = "Bob", .SecurityLevel = 10});
    NuvRecord Stuffed = FixtureApplicant("Bob");
    Stuffed.YesVotes = 5;
    Bbs.Applicants = {FixtureApplicant("Jane Doe"), Stuffed};
    FixtureWrite(Bbs);
    DetachedResult D = RunDetached({QUORIX_BINARY, {"/M"}, Bbs.Root, {}});
    EXPECT_EQ(D.ExitCode, 0);
    EXPECT_EQ(D.Out, "2 records examined: 1 validated, 0 voted out, 0 closed by this pass\n"
                     "1 record holds more votes than voters, left for you: QUORIX.LOG names it\n");
    EXPECT_EQ(D.Err, "");
    EXPECT_EQ(FixtureLogMessages(Bbs), (std::vector<std::string>{
                                           "Jane Doe VALIDATED by Sysop, removing from NUV",
                                           "Bob holds more votes than voters, left for the sysop",
                                       }));
}

// With a terminal there, standard output sent to a file or read by a
// script (quorix /M > file, x=$(quorix /M)) takes the summary; the banner
// stays on the terminal.
TEST(E2eMaintenance, TheSummaryGoesToStandardOutputSentElsewhere) {
    TempDir Dir;
    FixtureBbs Bbs = FixtureDefault(Dir.Path());
    Bbs.Users.push_back({.Name = "Jane Doe", .SecurityLevel = 20});
    Bbs.Applicants = {FixtureApplicant("Jane Doe")};
    FixtureWrite(Bbs);
    PtyResult R = PtyRunProgram(PtyCommand(
        "/bin/sh", {"-c", std::string("\"$0\" /M > summary.txt"), QUORIX_BINARY}, Bbs.Root));
    EXPECT_EQ(R.ExitCode, 0);
    EXPECT_EQ(R.Output, MaintenanceBanner);
    EXPECT_EQ(ReadFileBytes(Bbs.Root + "summary.txt"),
              "1 record examined: 1 validated, 0 voted out, 0 closed by this pass\n");
}

TEST(E2eMaintenance, ALogThatCannotBeWrittenStopsThePassWithNothingMade) {
    // Jane's case closes without a log line; Bob's needs one, and the log
    // cannot be written (a directory has its name). The pass is one group of
    // changes: the stop comes before any of them is made, so neither Jane's
    // deletion nor Bob's validation is half done.
    TempDir Dir;
    FixtureBbs Bbs = FixtureDefault(Dir.Path());
    Bbs.Users.push_back({.Name = "Jane Doe", .SecurityLevel = 10, .StatusSet = 0x0002});
    Bbs.Users.push_back({.Name = "Bob", .SecurityLevel = 20});
    NuvRecord Jane = BusyApplicant("Jane Doe");
    NuvRecord Bob = BusyApplicant("Bob");
    Bbs.Applicants = {Jane, NuvPlaceholder(), Bob};
    Bbs.DataFiles["Jane_Doe.USR"] = "answers";
    FixtureWrite(Bbs);
    std::filesystem::create_directory(Bbs.DataDir + "QUORIX.LOG");
    PtyResult R = RunDoor(Bbs);
    EXPECT_EQ(R.ExitCode, 5);
    EXPECT_EQ(NuvBytes(Bbs), ImageOf(Jane) + ImageOf(NuvPlaceholder()) + ImageOf(Bob));
    EXPECT_FALSE(PathExists(Bbs.DataDir + "BLAKLIST.TXT"));
    EXPECT_TRUE(PathExists(Bbs.DataDir + "Jane_Doe.USR"));
    EXPECT_FALSE(PathExists(Bbs.DataDir + "QUORIX.JNL"));
}

// A board with relative directories, copied with a journal its last run
// left behind: the copy's run finds the journal names the original's files
// and moves it aside; the original's own run finishes it. Neither run
// touches the other board.
TEST(E2eMaintenance, ACopiedBoardsJournalTouchesNeitherBoard) {
    TempDir Dir;
    const std::string Original = Dir.Path() + "orig/";
    const std::string Copy = Dir.Path() + "copy/";
    FixtureBbs Bbs = FixtureDefault(Original);
    Bbs.ConfigLines[0] = "DATA\\";
    Bbs.ConfigLines[1] = "SCREENS\\";
    Bbs.ConfigLines[2] = "KEEP\\";
    Bbs.ConfigLines[3] = "SYSTEM\\";
    Bbs.ConfigLines[4] = "HOSTDATA\\";
    Bbs.ConfigLines[5] = "DROP\\";
    Bbs.Users.push_back({.Name = "Jane Doe", .SecurityLevel = 10});
    Bbs.Applicants = {BusyApplicant("Jane Doe")};
    FixtureWrite(Bbs);
    // What a run killed inside its group left: Jane's case closed, not yet
    // made.
    const std::string Nuv = ReadFileBytes(NuvPath(Bbs));
    struct stat Info {};
    ASSERT_EQ(stat(FileDiskPath(NuvPath(Bbs)).c_str(), &Info), 0);
    JournalEntry E;
    E.Path = FileDiskPath(NuvPath(Bbs));
    E.Device = Info.st_dev;
    E.Inode = Info.st_ino;
    E.Size = Nuv.size();
    E.Offset = 4683;
    E.Old = Nuv.substr(4683, 1);
    E.New = "\x01";
    WriteFileBytes(Bbs.DataDir + "QUORIX.JNL", JournalBytes({E}));
    std::filesystem::copy(Original, Copy, std::filesystem::copy_options::recursive);

    FixtureBbs CopyBbs = Bbs;
    CopyBbs.Root = Copy;
    CopyBbs.DataDir = Copy + "DATA/";
    PtyResult R = RunDoor(CopyBbs);
    EXPECT_EQ(R.ExitCode, 0);
    EXPECT_NE(R.Output.find("QUORIX.JNL not applied"), std::string::npos) << R.Output;
    EXPECT_EQ(ReadFileBytes(NuvPath(Bbs)), Nuv);
    EXPECT_EQ(ReadFileBytes(NuvPath(CopyBbs)), Nuv);
    EXPECT_TRUE(PathExists(Copy + "DATA/QUORIX.BAD"));
    std::vector<std::string> Log = FixtureLogMessages(CopyBbs);
    ASSERT_EQ(Log.size(), 1u);
    EXPECT_NE(Log[0].find("outside this board's directories: moved aside as QUORIX.BAD"),
              std::string::npos)
        << Log[0];

    // The journal finished Jane's case before the pass began, and one line
    // says so.
    const std::string Finished = "finished the changes of an interrupted call of ";
    PtyResult Done = RunDoor(Bbs);
    EXPECT_EQ(Done.ExitCode, 0);
    EXPECT_TRUE(Done.Output.starts_with(MaintenanceBanner + Finished)) << Done.Output;
    EXPECT_TRUE(Done.Output.ends_with(Summary(1, 0, 0, 0))) << Done.Output;
    EXPECT_EQ(ReadFileBytes(NuvPath(Bbs)), WithFlags(BusyApplicant("Jane Doe"), {ClosedByte}));
    EXPECT_FALSE(PathExists(Bbs.DataDir + "QUORIX.JNL"));
    std::vector<std::string> Told = FixtureLogMessages(Bbs);
    ASSERT_EQ(Told.size(), 1u);
    EXPECT_TRUE(Told[0].starts_with(Finished)) << Told[0];
    // Its date is the log's: MM/DD/YYYY HH:MM.
    EXPECT_EQ(Told[0].size(), Finished.size() + 16) << Told[0];
    EXPECT_EQ(ReadFileBytes(NuvPath(CopyBbs)), Nuv);
}

TEST(E2eMaintenance, UserRecordNumbersBeyond32767Stop) {
    struct Case {
        std::uint64_t Number;
        int Code;
    };
    for (const Case& C : {Case{32767, 0}, Case{32768, 201}}) {
        SCOPED_TRACE(C.Number);
        TempDir Dir;
        FixtureBbs Bbs = FixtureDefault(Dir.Path());
        NuvRecord Jane = FixtureApplicant("Jane Doe");
        Bbs.Applicants = {Jane};
        FixtureWrite(Bbs);
        // Empty records up to Jane's, left as a hole in the file.
        HostUserRecord U = HostUserNew();
        U.Name = "Jane Doe";
        U.SecurityLevel = 20;
        HostUserEncode(U);
        {
            std::fstream Users(Bbs.HostDataDir + "USERS.DAT",
                               std::ios::in | std::ios::out | std::ios::binary);
            Users.seekp(static_cast<std::streamoff>(C.Number * HostUserSize));
            Users.write(reinterpret_cast<const char*>(U.Image.data()), HostUserSize);
        }
        std::string Before = NuvBytes(Bbs);
        PtyResult R = RunDoor(Bbs);
        EXPECT_EQ(R.ExitCode, C.Code);
        if (C.Code == 0) {
            EXPECT_EQ(NuvBytes(Bbs), WithFlags(Jane, {ValidatedByte}));
        } else {
            EXPECT_NE(R.Output.find("Runtime error 201\r\n"), std::string::npos) << R.Output;
            EXPECT_EQ(NuvBytes(Bbs), Before);
            // The log holds the stop alone.
            std::vector<std::string> Log = FixtureLogMessages(Bbs);
            ASSERT_EQ(Log.size(), 1u);
            EXPECT_TRUE(Log[0].starts_with("Runtime error 201: USERS.DAT record 32768")) << Log[0];
        }
    }
}

TEST(E2eMaintenance, FilesOfAShapeTheDoorNeverWritesAreLeftAlone) {
    struct Case {
        const char* What;
        std::function<void(const FixtureBbs&)> Shape;
        int Code;
        const char* Named; // the file the report names
    };
    std::string Record = ImageOf(FixtureApplicant("Jane Doe"));
    const Case Cases[] = {
        {"empty NUV file: no records", [](const FixtureBbs& B) { WriteFileBytes(NuvPath(B), ""); },
         0, ""},
        {"NUV file ending inside a record",
         [&](const FixtureBbs& B) { WriteFileBytes(NuvPath(B), Record + Record.substr(0, 100)); },
         100, "quorix.DAT"},
        {"256 NUV records",
         [&](const FixtureBbs& B) {
             std::string All;
             for (int I = 0; I < 256; ++I) {
                 All += Record;
             }
             WriteFileBytes(NuvPath(B), All);
         },
         201, "quorix.DAT"},
        // A user file of another host version, with 562-byte records.
        {"USERS.DAT of 562-byte records",
         [](const FixtureBbs& B) {
             WriteFileBytes(B.HostDataDir + "USERS.DAT", std::string(3 * 562, 'A'));
         },
         100, "USERS.DAT"},
    };
    for (const Case& C : Cases) {
        SCOPED_TRACE(C.What);
        TempDir Dir;
        FixtureBbs Bbs = FixtureDefault(Dir.Path());
        Bbs.Users.push_back({.Name = "Jane Doe", .SecurityLevel = 20});
        Bbs.Applicants = {FixtureApplicant("Jane Doe")};
        Bbs.DataFiles["Jane_Doe.USR"] = "answers";
        FixtureWrite(Bbs);
        C.Shape(Bbs);
        std::string Before = NuvBytes(Bbs);
        PtyResult R = RunDoor(Bbs);
        EXPECT_EQ(R.ExitCode, C.Code);
        if (C.Code == 0) {
            EXPECT_EQ(R.Output, MaintenanceBanner + Summary(0, 0, 0, 0));
        } else {
            std::string Report = "Runtime error " + std::to_string(C.Code) + "\r\n";
            std::size_t At = R.Output.find(Report);
            ASSERT_NE(At, std::string::npos) << R.Output;
            std::string Line2 = R.Output.substr(At + Report.size());
            EXPECT_NE(Line2.find(C.Named), std::string::npos) << Line2;
        }
        EXPECT_EQ(NuvBytes(Bbs), Before);
        // Nothing but the stop's own line in the log.
        std::vector<std::string> Log = FixtureLogMessages(Bbs);
        EXPECT_EQ(Log.size(), C.Code == 0 ? 0u : 1u);
        if (!Log.empty()) {
            EXPECT_TRUE(Log[0].starts_with("Runtime error " + std::to_string(C.Code) + ": "))
                << Log[0];
            EXPECT_NE(Log[0].find(C.Named), std::string::npos) << Log[0];
        }
        EXPECT_FALSE(PathExists(Bbs.DataDir + "BLAKLIST.TXT"));
        EXPECT_TRUE(PathExists(Bbs.DataDir + "Jane_Doe.USR"));
    }
}

// The host signs a user up while /M reads USERS.DAT: it appends his record
// in one write and takes no lock of the door's. The part of it there so far
// is a record being written: the pass reads the whole records and goes on.
TEST(E2eMaintenance, AHostAppendingAUserWhileThePassReadsIsNoStop) {
    TempDir Dir;
    FixtureBbs Bbs = FixtureDefault(Dir.Path());
    Bbs.Users.push_back({.Name = "Jane Doe"});
    Bbs.Users.push_back({.Name = "Late Comer"});
    Bbs.Applicants = {FixtureApplicant("Jane Doe")};
    FixtureWrite(Bbs);
    const std::string Users = Bbs.HostDataDir + "USERS.DAT";
    const std::string Whole = ReadFileBytes(Users);
    const std::string Record = Whole.substr(2 * HostUserSize);
    // Caught with 700 bytes of the new record written.
    WriteFileBytes(Users, Whole.substr(0, 2 * HostUserSize + 700));
    RunMaintenanceOk(Bbs, Summary(1, 0, 0, 0));
    EXPECT_EQ(ReadFileBytes(Users), Whole.substr(0, 2 * HostUserSize + 700));
    EXPECT_EQ(NuvBytes(Bbs), ImageOf(FixtureApplicant("Jane Doe")));

    // A host appending records in one write each, racing the passes.
    WriteFileBytes(Users, Whole.substr(0, 2 * HostUserSize));
    std::atomic<bool> Done{false};
    std::thread Host([&] {
        const int Fd = ::open(Users.c_str(), O_WRONLY | O_APPEND);
        for (int N = 0; N < 2000 && !Done; ++N) {
            EXPECT_EQ(::write(Fd, Record.data(), Record.size()),
                      static_cast<ssize_t>(Record.size()));
            std::this_thread::sleep_for(std::chrono::microseconds(200));
        }
        ::close(Fd);
    });
    for (int Run = 0; Run < 20; ++Run) {
        PtyResult R = RunDoor(Bbs);
        EXPECT_EQ(R.ExitCode, 0) << R.Output;
    }
    Done = true;
    Host.join();
    EXPECT_EQ(ReadFileBytes(Users).size() % HostUserSize, 0u);
    EXPECT_EQ(NuvBytes(Bbs), ImageOf(FixtureApplicant("Jane Doe")));
}

// A NUV record whose name length byte is larger than its 36 characters: the
// name is its field, and the field's unused NUL bytes stay out of the log.
TEST(E2eMaintenance, ANameLengthBeyondItsFieldPutsNoNulIntoTheLog) {
    TempDir Dir;
    FixtureBbs Bbs = FixtureDefault(Dir.Path());
    FixtureWrite(Bbs);
    NuvRecord Jane = FixtureApplicant("Jane Doe");
    NuvEncode(Jane);
    Jane.Image[0] = 200;
    WriteFileBytes(NuvPath(Bbs),
                   std::string(reinterpret_cast<const char*>(Jane.Image.data()), NuvRecordSize));
    RunMaintenanceOk(Bbs, Summary(1, 0, 0, 1));
    const std::string Log = ReadFileBytes(Bbs.DataDir + "QUORIX.LOG");
    EXPECT_EQ(Log.find('\0'), std::string::npos);
    EXPECT_EQ(FixtureLogMessages(Bbs),
              std::vector<std::string>{"Jane Doe not in user file, removing from NUV"});
}

} // namespace
