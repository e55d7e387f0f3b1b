#include "call/lifecycle.h"

#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <gtest/gtest.h>
#include <list>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

#include "call/call_input.h"
#include "call/ending.h"
#include "platform/fake/fakes.h"
#include "platform/os/cursor.h"
#include "platform/os/idle.h"
#include "platform/os/keyboard.h"
#include "platform/pc/desqview.h"
#include "serial/port.h"
#include "store/door_setup.h"
#include "term/door_output.h"
#include "term/input.h"
#include "tests/support/fixture.h"
#include "tests/support/temp_dir.h"

namespace {

constexpr const char* DarkGrey = "\x1b[0;1;30m";
constexpr const char* Grey = "\x1b[0m";
constexpr const char* BrightWhite = "\x1b[0;1m";
constexpr const char* Cyan = "\x1b[0;36m";

// The current directory changed for one test and put back afterwards.
struct CurrentDirectory {
    explicit CurrentDirectory(const std::string& Path) {
        char* Here = getcwd(nullptr, 0);
        Saved = Here;
        std::free(Here);
        EXPECT_EQ(chdir(Path.c_str()), 0);
    }
    ~CurrentDirectory() { EXPECT_EQ(chdir(Saved.c_str()), 0); }
    std::string Saved;
};

class Lifecycle : public ::testing::Test {
  protected:
    void SetUp() override {
        FakeReset();
        DvPresent = DvDetect();
    }
    void TearDown() override {
        PortClose();
        FakeReset();
        DvPresent = DvDetect();
    }
    void UseDesqview() {
        FakeMultitaskerVersion = 0x021A;
        DvPresent = DvDetect();
    }
    std::string Flag() const { return Dir / "INUSE.FLG"; }

    TempDir Dir;
    Board B = BoardOf({.DataDir = Dir.Path()});
    Call C; // a local call
};

// The credit line split into its colour runs: each run is a colour sequence
// followed by the text up to the next sequence.
struct ColourRun {
    std::string Colour;
    std::string Text;
};

std::vector<ColourRun> SplitRuns(std::string_view Line) {
    std::vector<ColourRun> Runs;
    std::size_t Pos = 0;
    while (Pos < Line.size()) {
        EXPECT_EQ(Line[Pos], '\x1b') << "text before a colour at " << Pos;
        std::size_t End = Line.find('m', Pos);
        std::size_t Next = Line.find('\x1b', End);
        Runs.push_back({std::string(Line.substr(Pos, End + 1 - Pos)),
                        std::string(Line.substr(End + 1, Next - End - 1))});
        Pos = Next == std::string_view::npos ? Line.size() : Next;
    }
    return Runs;
}

TEST(CreditLine, FirstHalfIsWrittenByInFiveShades) {
    const std::string Expected = std::string(DarkGrey) + "W" + Grey + "r" + BrightWhite + "itt" +
                                 Grey + "e" + DarkGrey + "n by ";
    EXPECT_EQ(CreditFirstHalf.size(), 43u);
    EXPECT_EQ(CreditFirstHalf, Expected);
}

TEST(CreditLine, SecondHalfGoesOnWithTheShadingThenTheTag) {
    std::vector<ColourRun> Runs = SplitRuns(CreditSecondHalf);
    ASSERT_GE(Runs.size(), 4u);

    // The tag part: blank and bar dark grey, the tag cyan, the bar dark grey,
    // a reset with nothing after it.
    const std::size_t Tag = Runs.size() - 4;
    EXPECT_EQ(Runs[Tag].Colour, DarkGrey);
    EXPECT_EQ(Runs[Tag].Text, " |");
    EXPECT_EQ(Runs[Tag + 1].Colour, Cyan);
    EXPECT_EQ(Runs[Tag + 1].Text, "Qel");
    EXPECT_EQ(Runs[Tag + 2].Colour, DarkGrey);
    EXPECT_EQ(Runs[Tag + 2].Text, "|");
    EXPECT_EQ(Runs[Tag + 3].Colour, Grey);
    EXPECT_EQ(Runs[Tag + 3].Text, "");

    // The handle: runs of one to four characters whose colours carry on the
    // cycle of the first half (which ended dark grey), the accented vowels
    // being code page 437 letters.
    const char* Cycle[] = {Grey, BrightWhite, Grey, DarkGrey};
    std::string Handle;
    for (std::size_t I = 0; I < Tag; ++I) {
        EXPECT_EQ(Runs[I].Colour, Cycle[I % 4]) << "run " << I;
        EXPECT_GE(Runs[I].Text.size(), 1u) << "run " << I;
        EXPECT_LE(Runs[I].Text.size(), 4u) << "run " << I;
        Handle += Runs[I].Text;
    }
    // The run before the tag's dark grey blank is not dark grey itself.
    EXPECT_NE(Runs[Tag - 1].Colour, DarkGrey);
    std::string Plain;
    int Accents = 0;
    for (char Ch : Handle) {
        switch (static_cast<unsigned char>(Ch)) {
        case 0xA0:
            Plain += 'a';
            ++Accents;
            break;
        case 0xA2:
            Plain += 'o';
            ++Accents;
            break;
        case 0x8D:
            Plain += 'i';
            ++Accents;
            break;
        default:
            EXPECT_LT(static_cast<unsigned char>(Ch), 0x80) << "byte in the handle";
            Plain += Ch;
        }
    }
    EXPECT_EQ(Plain, "Mordak Vellane");
    EXPECT_GT(Accents, 0);
    EXPECT_EQ(CreditSecondHalf.find_first_of("\r\n"), std::string_view::npos);
}

TEST_F(Lifecycle, ScreensAreShownByteByByteUpToTheEnd) {
    struct Case {
        std::string File;
        std::string Shown;
    };
    const Case Cases[] = {
        // An empty file still writes the one character read: the end mark.
        {"", "\x1a"},
        {"AB\r\nC\n", "AB\r\nC\n"},
        {"Top\x1aHidden", "Top"},
        // Sequences and pipe codes go out as they stand, high bytes too.
        {"\x1b[1;33m|01\xb0\xdb", "\x1b[1;33m|01\xb0\xdb"},
    };
    const Call& Local = this->C;
    for (const Case& C : Cases) {
        WriteFileBytes(Dir / "nuvintro.ans", C.File);
        WriteFileBytes(Dir / "NUVFINAL.ANS", C.File);
        FakeConsoleText.clear();
        ShowIntro(B, Local);
        // The intro first sets bright white; the closing screen leaves the colour.
        EXPECT_EQ(FakeConsoleText, "<15,0>" + C.Shown) << C.File;
        FakeConsoleText.clear();
        ShowFinal(B, Local);
        EXPECT_EQ(FakeConsoleText, C.Shown) << C.File;
    }
}

TEST_F(Lifecycle, MissingScreenIsTheFileNotFoundStop) {
    EXPECT_EXIT(ShowFinal(B, C), ::testing::ExitedWithCode(2), "");
    EXPECT_EXIT(ShowIntro(B, C), ::testing::ExitedWithCode(2), "");
}

TEST_F(Lifecycle, InUseFlagCreatedAndDeletedInDataDir) {
    UseDesqview();
    CreateInUseFlag(B);
    ASSERT_TRUE(PathExists(Flag()));
    EXPECT_EQ(ReadFileBytes(Flag()), "");
    EXPECT_EQ(FakeCriticalCalls, 1);
    EXPECT_EQ(FakeCriticalDepth, 0);

    // A flag that is already there is left as it is.
    WriteFileBytes(Flag(), "node 2");
    CreateInUseFlag(B);
    EXPECT_EQ(ReadFileBytes(Flag()), "node 2");

    DeleteInUseFlag(B);
    EXPECT_FALSE(PathExists(Flag()));
    EXPECT_EQ(FakeCriticalCalls, 3);
    EXPECT_EQ(FakeCriticalDepth, 0);

    // No flag: nothing to do, and no complaint.
    DeleteInUseFlag(B);
    EXPECT_FALSE(PathExists(Flag()));
    EXPECT_EQ(FakeCriticalDepth, 0);
}

TEST_F(Lifecycle, InUseFlagSpelledInLowerCaseCounts) {
    WriteFileBytes(Dir / "inuse.flg", "x");
    CreateInUseFlag(B);
    EXPECT_FALSE(PathExists(Flag()));
    DeleteInUseFlag(B);
    EXPECT_FALSE(PathExists(Dir / "inuse.flg"));
}

TEST_F(Lifecycle, InUseFlagInTheCurrentDirectoryOnly) {
    TempDir Here;
    CurrentDirectory Cd(Here.Path());
    WriteFileBytes(Here / "INUSE.FLG", "other");
    ASSERT_EQ(mkdir((Dir / "DATA").c_str(), 0755), 0);
    B = BoardOf({.DataDir = Dir.Path() + "DATA/"});

    // The flag in the current directory is not DataDir's: this node's is
    // made, and erased again; the other stays as it is.
    CreateInUseFlag(B);
    EXPECT_EQ(ReadFileBytes(B.DataDir + "INUSE.FLG"), "");
    DeleteInUseFlag(B);
    EXPECT_FALSE(PathExists(B.DataDir + "INUSE.FLG"));
    EXPECT_EQ(ReadFileBytes(Here / "INUSE.FLG"), "other");
}

TEST_F(Lifecycle, TheCarrierWatchLetsTheCallGoOnWhileNothingChanged) {
    // No port is open: no carrier, as a local call expects.
    EXPECT_EQ(CallWatch(C), std::nullopt);
    EXPECT_EQ(FakeConsoleText, "");
}

TEST_F(Lifecycle, CarrierLostEndsTheCall) {
    C.Name = "Jane Doe";
    WriteFileBytes(Flag(), "");
    C.Line.RemoteActive = true; // the call started with a carrier that is gone now
    const CallStep Ended = CallWatch(C);
    ASSERT_EQ(Ended, CallEnding::CarrierLost);
    EXPECT_EQ(EndCall(B, C, *Ended), 1);
    EXPECT_NE(FakeConsoleText.find("Carrier Lost\r\n"), std::string::npos) << FakeConsoleText;
    EXPECT_EQ(ReadFileBytes(Dir / "QUORIX.LOG"), "03/07/1996 09:05 Jane Doe DROPPED CARRIER\r\n");
    EXPECT_FALSE(PathExists(Flag()));
}

// The local keyboard without a key, for the waits run here; a pass that
// finds nothing goes round at once, the fake clock moving on its own.
struct NoKeys {
    NoKeys() {
        IdleOps.UntilInput = [] {};
        KeyboardOps = {
            .KeyPressed = [] { return false; },
            .ReadKey = []() -> std::uint8_t { return 0; },
            .Start = [] {},
            .Detach = [] {},
            .PollFd = [] { return -1; },
            .HasPending = [] { return false; },
            .Lost = [] {},
            .HungUp = [] { return false; },
        };
    }
    ~NoKeys() {
        KeyboardOps = Saved;
        IdleOps = SavedIdle;
    }
    KeyboardOpsTable Saved = KeyboardOps;
    IdleOpsTable SavedIdle = IdleOps;
};

// Each wait, left without a key, warns once on the screen and then ends the
// call as timed out; the clock moves a second with every reading, so the
// limits pass in a few rounds.
TEST_F(Lifecycle, AnIdleWaitWarnsOnceThenTimesOut) {
    NoKeys Keys;
    C.Prompts.Pause = "[Pause]";
    C.Limits = {.IdleSeconds = 2, .WarningSeconds = 3, .EndsAtMs = std::nullopt};
    const std::string Warning =
        "\r\nAre you still there? The call ends in 3 seconds without a key.\r\n";
    struct Case {
        const char* Wait;
        std::string Shown;
    } Cases[] = {
        {"getkey", Warning},
        {"readline", Warning},
        {"pause", "\r\n\r\n[Pause]" + Warning + "[Pause]"},
    };
    for (const Case& K : Cases) {
        SCOPED_TRACE(K.Wait);
        FakeConsoleText.clear();
        FakeSteadyMs = 0;
        FakeSteadyStepMs = 1000;
        std::uint8_t Key = 0;
        std::string Line;
        const std::string_view Wait = K.Wait;
        const CallStep Ended = Wait == "getkey"     ? CallGetKey(C, Key)
                               : Wait == "readline" ? CallReadLine(C, Line)
                                                    : CallPause(C);
        EXPECT_EQ(Ended, CallEnding::TimedOut);
        EXPECT_EQ(FakeConsoleText, K.Shown);
        // Warned at the limit, ended when the grace after it was over.
        EXPECT_GE(FakeSteadyMs, 5000);
        EXPECT_LE(FakeSteadyMs, 7000);
    }
}

TEST_F(Lifecycle, TheTimeLeftEndsTheCallAtItsFirstWait) {
    NoKeys Keys;
    C.Prompts.Pause = "[Pause]";
    FakeSteadyMs = 7000;
    C.Limits = {.IdleSeconds = 0, .WarningSeconds = 60, .EndsAtMs = 7000};
    EXPECT_EQ(CallPause(C), CallEnding::OutOfTime);
    EXPECT_EQ(FakeConsoleText, "\r\n\r\n[Pause]");
    std::uint8_t Key = 0;
    EXPECT_EQ(CallGetKey(C, Key), CallEnding::OutOfTime);
    // Before its end the wait goes on: here until the clock reaches it.
    FakeSteadyStepMs = 1000;
    C.Limits.EndsAtMs = FakeSteadyMs + 3000;
    std::string Line;
    EXPECT_EQ(CallReadLine(C, Line), CallEnding::OutOfTime);
    EXPECT_GE(FakeSteadyMs, *C.Limits.EndsAtMs);
}

// Two minutes before his time is up the caller is told, once a call: the
// wait it falls in shows again what it had shown, the later waits nothing.
TEST_F(Lifecycle, TheTimeLeftIsWarnedOnceTwoMinutesBeforeItsEnd) {
    NoKeys Keys;
    C.Prompts.Pause = "[Pause]";
    C.Limits = {.IdleSeconds = 0, .WarningSeconds = 60, .EndsAtMs = 300000};
    FakeSteadyMs = 163000;
    FakeSteadyStepMs = 20000;
    std::string Line;
    // The first wait: warned at 183 s, 117 s left, ended at the limit.
    EXPECT_EQ(CallPause(C), CallEnding::OutOfTime);
    EXPECT_EQ(FakeConsoleText,
              "\r\n\r\n[Pause]\r\nYour time is nearly up: 2 minutes left.\r\n[Pause]");
    EXPECT_GE(FakeSteadyMs, 300000);
    // A later wait of the same call is not warned again.
    FakeConsoleText.clear();
    C.Limits.EndsAtMs = FakeSteadyMs + 60000;
    EXPECT_EQ(CallReadLine(C, Line), CallEnding::OutOfTime);
    EXPECT_EQ(FakeConsoleText, "");
    // Another call, with less than a minute from its start: warned at once.
    Call Other;
    Other.Limits = {.IdleSeconds = 0, .WarningSeconds = 60, .EndsAtMs = FakeSteadyMs + 45000};
    std::uint8_t Key = 0;
    EXPECT_EQ(CallGetKey(Other, Key), CallEnding::OutOfTime);
    EXPECT_EQ(FakeConsoleText, "\r\nYour time is nearly up: less than a minute left.\r\n");
}

TEST_F(Lifecycle, TimeEndingsTellTheCallerAndLogWhy) {
    struct Case {
        CallEnding Ending;
        const char* Shown;
        const char* Logged;
    } Cases[] = {
        {CallEnding::TimedOut, "\r\nNo key came in time: the call ends.\r\n",
         "03/07/1996 09:05 Jane Doe TIMED OUT, call ended\r\n"},
        {CallEnding::OutOfTime, "\r\nYour time is up: the call ends.\r\n",
         "03/07/1996 09:05 Jane Doe OUT OF TIME, call ended\r\n"},
    };
    C.Name = "Jane Doe";
    for (const Case& K : Cases) {
        SCOPED_TRACE(K.Logged);
        WriteFileBytes(Flag(), "");
        std::filesystem::remove(Dir / "QUORIX.LOG");
        FakeConsoleText.clear();
        EXPECT_EQ(EndCall(B, C, K.Ending), 1);
        EXPECT_TRUE(FakeConsoleText.starts_with(K.Shown)) << FakeConsoleText;
        EXPECT_EQ(FakeConsoleText.find("Carrier Lost"), std::string::npos);
        EXPECT_EQ(ReadFileBytes(Dir / "QUORIX.LOG"), K.Logged);
        EXPECT_FALSE(PathExists(Flag()));
    }
}

TEST_F(Lifecycle, ExitDoorEndsWithCodeOne) {
    WriteFileBytes(Flag(), "");
    EXPECT_EQ(EndCall(B, C, CallEnding::Stopped), 1);
    EXPECT_FALSE(PathExists(Flag()));
}

TEST_F(Lifecycle, EachEndingItsExitCodeAndTheFlag) {
    struct Case {
        CallEnding Ending;
        int Code;
        bool FlagStays;
        bool Logged; // "Carrier Lost" on the local screen and its log line
    };
    const Case Cases[] = {
        {CallEnding::CarrierLost, 1, false, true},
        {CallEnding::Stopped, 1, false, false},
        {CallEnding::HungUp, 1, true, false},
        {CallEnding::Completed, 0, true, false},
    };
    C.Name = "Jane Doe";
    for (const Case& K : Cases) {
        SCOPED_TRACE(static_cast<int>(K.Ending));
        WriteFileBytes(Flag(), "");
        std::filesystem::remove(Dir / "QUORIX.LOG");
        FakeConsoleText.clear();
        EXPECT_EQ(EndCall(B, C, K.Ending), K.Code);
        EXPECT_EQ(CallExitCode(K.Ending), K.Code);
        EXPECT_EQ(PathExists(Flag()), K.FlagStays);
        EXPECT_EQ(FakeConsoleText.find("Carrier Lost\r\n") != std::string::npos, K.Logged);
        EXPECT_EQ(PathExists(Dir / "QUORIX.LOG"), K.Logged);
    }
    // Finish ends through its closing screen and pause, as the end-to-end
    // tests show; its code is the exit's.
    EXPECT_EQ(CallExitCode(CallEnding::Finish), 1);
}

TEST_F(Lifecycle, CursorShapes) {
    struct Case {
        char Adapter;
        char Shape;
        std::uint8_t Start;
        std::uint8_t End;
    };
    const Case Cases[] = {
        {'C', 'O', 0x20, 0x20}, {'C', 'B', 0, 7},  {'C', 'S', 6, 7},   {'c', 's', 6, 7},
        {'M', 'O', 0x20, 0x20}, {'M', 'B', 0, 13}, {'M', 'S', 12, 13}, {'m', 'b', 0, 13},
    };
    for (const Case& C : Cases) {
        FakeConsoleText.clear();
        SetCursorType(C.Start, C.End);
        const std::string Expected = FakeConsoleText;
        FakeConsoleText.clear();
        SetCursorShape(C.Adapter, C.Shape);
        EXPECT_EQ(FakeConsoleText, Expected) << C.Adapter << C.Shape;
    }
    FakeConsoleText.clear();
    SetCursorShape('C', 'X');
    EXPECT_EQ(FakeConsoleText, "");
}

// StartDoor on a whole BBS: the local caller and, on a pseudo-terminal
// line, the remote one.
class StartDoorTest : public Lifecycle {
  protected:
    void SetUp() override {
        Lifecycle::SetUp();
        Master = posix_openpt(O_RDWR | O_NOCTTY);
        ASSERT_GE(Master, 0);
        ASSERT_EQ(grantpt(Master), 0);
        ASSERT_EQ(unlockpt(Master), 0);
        setenv("QUORIX_COM1", ptsname(Master), 1);
    }
    void TearDown() override {
        Lifecycle::TearDown();
        unsetenv("QUORIX_COM1");
        close(Master);
    }

    // Runs StartDoor(Mode) in a fresh BBS; what it leaves behind is in the
    // fixture's directories and the fakes.
    FixtureBbs Start(char Mode, std::int32_t Baud) {
        TempDir& Root = Roots.emplace_back();
        FixtureBbs Bbs = FixtureDefault(Root.Path());
        Bbs.ChainLines = FixtureChainLines(LongName, 7, Baud, 1);
        FixtureWrite(Bbs);
        CurrentDirectory Cd(Bbs.Root);
        PortClose();
        FakeReset();
        UseDesqview();
        BeginDoorCall();
        const DoorSetup Setup = LoadDoorSetup();
        Started = StartDoor(Mode, Setup.Files, Setup.Prompts, Setup.Settings);
        Sections = FakeCriticalCalls;
        EXPECT_EQ(FakeCriticalDepth, 0);
        return Bbs;
    }

    static constexpr const char* LongName = "Bartholomew Fitzgerald Montgomery-Smythe III";
    int Master = -1;
    int Sections = 0;
    std::list<TempDir> Roots;
    Call Started;
};

TEST_F(StartDoorTest, DifferencesBetweenTheModes) {
    struct Case {
        char Mode;
        bool Applied;      // the APPLIED log line before the port
        bool FossilLines;  // the two console lines around the opening
        bool LocalFlag;    // INUSE.FLG for a local call
        int ExtraSections; // critical sections a remote call adds: the flag
                           // for C; V opens its line outside the lock
    };
    const Case Cases[] = {
        {'V', false, true, true, 0},
        {'N', true, false, true, 0},
        {'C', false, false, false, 1},
    };
    const std::string Name = std::string(LongName);
    for (const Case& C : Cases) {
        SCOPED_TRACE(C.Mode);
        FixtureBbs Local = Start(C.Mode, 0);
        const int LocalSections = Sections;
        EXPECT_FALSE(Started.Line.RemoteActive);
        EXPECT_EQ(FakeConsoleText, "");
        EXPECT_EQ(PathExists(Local.DataDir + "INUSE.FLG"), C.LocalFlag);
        EXPECT_EQ(Started.Name, Name.substr(0, 40));
        EXPECT_EQ(Started.Port, 1);
        const std::string Log = PathExists(Local.DataDir + "QUORIX.LOG")
                                    ? ReadFileBytes(Local.DataDir + "QUORIX.LOG")
                                    : "";
        EXPECT_EQ(Log, C.Applied ? "03/07/1996 09:05 " + Name + " APPLIED\r\n" : "");

        FixtureBbs Remote = Start(C.Mode, 2400);
        EXPECT_TRUE(Started.Line.RemoteActive);
        EXPECT_EQ(FakeConsoleText,
                  C.FossilLines ? "Installing Fossil\r\nFossil Installed\r\n" : "");
        EXPECT_TRUE(PathExists(Remote.DataDir + "INUSE.FLG"));
        EXPECT_EQ(Sections - LocalSections, C.ExtraSections);
    }
}

TEST_F(StartDoorTest, TheCallsLimitsFromTheSettingsAndTheDropFile) {
    setenv("QUORIX_IDLE_SECONDS", "45", 1);
    setenv("QUORIX_IDLE_WARNING_SECONDS", "ten", 1);
    Start('V', 0);
    unsetenv("QUORIX_IDLE_SECONDS");
    unsetenv("QUORIX_IDLE_WARNING_SECONDS");
    EXPECT_EQ(Started.Limits.IdleSeconds, 45);
    EXPECT_EQ(Started.Limits.WarningSeconds, 60);
    // The fixture's CHAIN.TXT leaves the caller an hour from the start.
    EXPECT_EQ(Started.Limits.EndsAtMs, 3600 * 1000);
}

TEST_F(StartDoorTest, NegativeBaudIsALocalCall) {
    Start('V', -2400);
    EXPECT_FALSE(Started.Line.RemoteActive);
    EXPECT_EQ(FakeConsoleText, "");
}

} // namespace
