// Nothing written outside the board through the real binary: symbolic links
// planted in DataDir where the door writes (the NUV file, its new file, an
// answer file, the lock), a journal naming a link or a directory that only
// differs in letter case from the board's. Each is a stop or a journal moved
// aside, and the file outside keeps every byte.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

#include "store/journal_format.h"
#include "tests/support/door_session.h"
#include "tests/support/enigma_board.h"
#include "tests/support/fixture.h"
#include "tests/support/pty_run.h"
#include "tests/support/temp_dir.h"

namespace {

constexpr int WaitMs = 10000;
const std::string Precious = "precious bytes of another program\r\n";

// A file outside the board, and where a dangling link may point.
struct Outside {
    TempDir Dir;
    std::string File = Dir.Path() + "victim.dat";
    std::string Unmade = Dir.Path() + "unmade.dat";
    Outside() { WriteFileBytes(File, Precious); }
    void Unchanged() const {
        EXPECT_EQ(ReadFileBytes(File), Precious);
        EXPECT_FALSE(PathExists(Unmade));
    }
};

void Link(const std::string& Target, const std::string& Name) {
    ASSERT_EQ(::symlink(Target.c_str(), Name.c_str()), 0) << Name;
}

bool IsLink(const std::string& Path) {
    struct stat Info {};
    return ::lstat(Path.c_str(), &Info) == 0 && S_ISLNK(Info.st_mode);
}

// A journal left by a stopped pass: a line to the board's log, then Change.
void WriteJournal(const FixtureBbs& B, const JournalEntry& Change) {
    JournalEntry Log;
    Log.Kind = JournalKind::Append;
    Log.Path = B.DataDir + "QUORIX.LOG";
    Log.New = "12/31/2026 10:00 a line\r\n";
    WriteFileBytes(B.DataDir + "QUORIX.JNL", JournalBytes({Log, Change}));
}

TEST(E2eBoardLinks, AMaintenancePassStopsAtALinkWhereItWrites) {
    struct Case {
        const char* Name;
        bool Dangling;
        bool NuvFile;
    };
    // With a NUV file, the pass finds Jane deleted by the sysop (it
    // blacklists her) and Eve gone from USERS.DAT (it logs that).
    const Case Cases[] = {
        {"QUORIX.LCK", false, true},
        {"QUORIX.LOG", false, true},
        {"BLAKLIST.TXT", true, true},
        {"quorix.DAT", false, false},
        // With no NUV file the pass makes one under this name first.
        {"QUORIX.NEW", false, false},
        {"QUORIX.NEW", true, false},
    };
    for (const Case& C : Cases) {
        SCOPED_TRACE(testing::Message() << C.Name << (C.Dangling ? " dangling" : ""));
        Outside Out;
        TempDir Dir;
        FixtureBbs B = FixtureDefault(Dir.Path());
        if (C.NuvFile) {
            B.Users.push_back({.Name = "Jane Doe", .StatusSet = HostStatusDeleted});
            B.Applicants = {FixtureApplicant("Jane Doe"), FixtureApplicant("Eve Gone")};
        }
        FixtureWrite(B);
        const std::string Planted = B.DataDir + C.Name;
        Link(C.Dangling ? Out.Unmade : Out.File, Planted);

        PtyResult R = PtyRunProgram(PtyCommand(QUORIX_BINARY, {"/M"}, B.Root));
        EXPECT_EQ(R.ExitCode, 5) << R.Output;
        // Named by the file layer, or by the commit's check before anything.
        EXPECT_TRUE(R.Output.find(Planted + " is a symbolic link") != std::string::npos ||
                    R.Output.find(Planted + ", a symbolic link") != std::string::npos)
            << R.Output;
        Out.Unchanged();
        EXPECT_TRUE(IsLink(Planted));
        if (!C.NuvFile && std::string(C.Name) != "quorix.DAT") {
            EXPECT_FALSE(PathExists(B.DataDir + "quorix.DAT"));
        }
    }
}

// An answer file's name that a dangling link holds: the application stops
// before anything is made through it.
TEST(E2eBoardLinks, AnApplicationStopsAtALinkHoldingItsAnswerFilesName) {
    Outside Out;
    DoorSession D;
    FixtureBbs& B = D.Bbs;
    B.ChainLines = FixtureChainLines("Newt Bright", 3, 2400, 1);
    FixtureMarkerPrompts(B);
    B.Screens["NUVINFO1.ANS"] = "Name: *\r\nCity: *\r\n";
    B.Screens["NUVINFO2.ANS"] = "N=* C=*";
    B.Users.push_back({.Name = "Newt Bright"});
    DoorSessionOnPty(D);
    FixtureWrite(B);
    Link(Out.Unmade, B.DataDir + "Newt_Bri.USR");
    ASSERT_TRUE(DoorSessionStart(D, QUORIX_BINARY, "/N"));
    DoorSessionAt(D, "City: \x1b[s", "Leeds\r");
    PtyResult R = PtyFinish(D.S, WaitMs);
    EXPECT_EQ(R.ExitCode, 5) << R.Output;
    EXPECT_NE(R.Output.find("Newt_Bri.USR is a symbolic link"), std::string::npos) << R.Output;
    Out.Unchanged();
    EXPECT_FALSE(PathExists(B.DataDir + "quorix.DAT"));
}

std::uint64_t Inode(const std::string& Path, std::uint64_t* Device) {
    struct stat Info {};
    EXPECT_EQ(::stat(Path.c_str(), &Info), 0) << Path;
    *Device = Info.st_dev;
    return Info.st_ino;
}

// A journal left in DataDir whose entry reaches a file outside the board:
// through a link in DataDir (with the identity of the file it names), or in
// a directory named as DataDir but for letter case. Recovery moves it aside.
TEST(E2eBoardLinks, RecoveryAppliesNoEntryOutsideTheBoard) {
    struct Case {
        const char* What;
        JournalKind Kind;
        bool CaseTwin;
        const char* Why;
    };
    const Case Cases[] = {
        {"a write through a link", JournalKind::Write, false, "a symbolic link"},
        {"an append through a link", JournalKind::Append, false, "a symbolic link"},
        {"a write in the case twin of DataDir", JournalKind::Write, true,
         "outside this board's directories"},
    };
    for (const Case& C : Cases) {
        SCOPED_TRACE(C.What);
        TempDir Dir;
        FixtureBbs B = FixtureDefault(Dir.Path());
        B.Applicants = {NuvPlaceholder()};
        FixtureWrite(B);
        std::string Victim;
        std::string Named;
        if (C.CaseTwin) {
            // DATA/ is the board's; data/ beside it is not.
            std::filesystem::create_directories(B.Root + "data");
            Victim = Named = B.Root + "data/victim.dat";
            WriteFileBytes(Victim, Precious);
        } else {
            Victim = Dir.Path() + "victim.dat";
            WriteFileBytes(Victim, Precious);
            Named = B.DataDir + "EVIL.DAT";
            Link(Victim, Named);
        }
        JournalEntry E;
        E.Kind = C.Kind;
        E.Path = Named;
        E.Offset = C.Kind == JournalKind::Write ? 0 : Precious.size();
        E.Device = 0;
        E.Inode = Inode(Victim, &E.Device);
        E.Size = Precious.size();
        E.Old = C.Kind == JournalKind::Write ? Precious.substr(0, 8) : "";
        E.New = C.Kind == JournalKind::Write ? "OVERRUN!" : "appended\r\n";
        WriteJournal(B, E);

        PtyResult R = PtyRunProgram(PtyCommand(QUORIX_BINARY, {"/M"}, B.Root));
        EXPECT_EQ(R.ExitCode, 0) << R.Output;
        EXPECT_EQ(ReadFileBytes(Victim), Precious);
        EXPECT_FALSE(PathExists(B.DataDir + "QUORIX.JNL"));
        EXPECT_TRUE(PathExists(B.DataDir + "QUORIX.BAD"));
        std::vector<std::string> Lines = FixtureLogMessages(B);
        ASSERT_EQ(Lines.size(), 1u);
        EXPECT_NE(Lines[0].find("QUORIX.JNL not applied, it names " + Named), std::string::npos)
            << Lines[0];
        EXPECT_NE(Lines[0].find(C.Why), std::string::npos) << Lines[0];
    }
}

// A journal's ENiGMA½ user change naming a link in DataDir to another
// board's database, with that database's identity: moved aside, the other
// board's users as they were.
TEST(E2eBoardLinks, RecoveryChangesNoOtherBoardsDatabase) {
    TempDir Other;
    const std::string Database = Other.Path() + "user.sqlite3";
    EnigmaFixtureWrite(Database, {{"Nora Quill", 1}});
    const std::string Before = EnigmaFixtureDump(Database);
    TempDir Dir;
    FixtureBbs B = FixtureDefault(Dir.Path());
    B.Applicants = {NuvPlaceholder()};
    FixtureWrite(B);
    const std::string Named = B.DataDir + "user.sqlite3";
    Link(Database, Named);
    JournalEntry E;
    E.Kind = JournalKind::UserActivate;
    E.Path = Named;
    E.Inode = Inode(Database, &E.Device);
    E.Offset = 1;
    E.Old = "1";
    E.New = "users";
    WriteJournal(B, E);

    PtyResult R = PtyRunProgram(PtyCommand(QUORIX_BINARY, {"/M"}, B.Root));
    EXPECT_EQ(R.ExitCode, 0) << R.Output;
    EXPECT_EQ(EnigmaFixtureDump(Database), Before);
    EXPECT_TRUE(PathExists(B.DataDir + "QUORIX.BAD"));
    std::vector<std::string> Lines = FixtureLogMessages(B);
    ASSERT_EQ(Lines.size(), 1u);
    EXPECT_NE(Lines[0].find(Named + ", a symbolic link"), std::string::npos) << Lines[0];
}

} // namespace
