// A board moved from DOS through the real binary: QUORIX.CFG names its
// directories on drive C:, QUORIX_DRIVE_C says where that drive is now.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/os/files.h"
#include "tests/support/door_session.h"

namespace {

constexpr int WaitMs = 10000;

// The tests wait for this text as the door writes it: two line ends, then the pause prompt. It
// therefore has to agree with the PausePrompt the test gives the board.
const std::string Pause = "\r\n\r\n[P]";

// The fixture's board with its directories copied, in lower case, from the
// DOS drive C:\ to Root + "drive_c/".
void MoveToDriveC(FixtureBbs& B) {
    const std::string Drive = B.Root + "drive_c/";
    B.DataDir = Drive + "rg/data/";
    B.ScreenDir = Drive + "rg/screens/";
    B.KeepDir = Drive + "rg/keep/";
    B.SystemDir = Drive + "rg/";
    B.HostDataDir = Drive + "rg/data/";
    B.DropDir = Drive + "rg/node1/";
    // The fifth entry is in lower case, so both spellings of the drive letter are tried. The last
    // one names the drop file itself, while DropDir above is the directory that holds it.
    const char* Lines[] = {"C:\\RG\\DATA\\", "C:\\RG\\SCREENS\\", "C:\\RG\\KEEP\\",
                           "C:\\RG\\",       "c:\\rg\\data\\",    "C:\\RG\\NODE1\\CHAIN.TXT"};
    for (std::size_t I = 0; I < 6; ++I) {
        B.ConfigLines[I] = Lines[I];
    }
}

TEST(E2eDosBoard, EveryDirectoryIsFoundOnTheMappedDrive) {
    DoorSession D;
    FixtureBbs& B = D.Bbs;
    MoveToDriveC(B);
    B.ConfigLines[10] = "Y";
    B.ChainLines = FixtureChainLines("Nora Quill", 3, 0, 0);
    B.PausePrompt = "[P]";
    B.DataFiles["NORA_QUI.USR"] = "Answers of Nora\r\n";
    B.Users.push_back({.Name = "Nora Quill", .SecurityLevel = 20, .SecondLevel = 20});
    NuvRecord Nora = FixtureApplicant("Nora Quill");
    Nora.Validated = true;
    B.Applicants = {Nora};
    FixtureWrite(B);

    PtyRun Run = PtyCommand(QUORIX_BINARY, {"/C"}, B.Root);
    // The setting has no slash at its end, unlike Drive in MoveToDriveC, so the door has to join
    // the rest of the path itself.
    Run.Env.push_back({"QUORIX_DRIVE_C", B.Root + "drive_c"});
    ASSERT_TRUE(PtyStart(D.S, Run));
    DoorSessionAt(D, Pause, "x");
    DoorSessionAt(D, Pause, "x");
    PtyResult R = PtyFinish(D.S, WaitMs);
    EXPECT_EQ(R.ExitCode, 1);
    EXPECT_NE(R.Output.find("Application of \x1b[sNora Quill"), std::string::npos);
    // Nora doubles as the expected record: the callback may change Closed and nothing else.
    Nora.Closed = true;
    EXPECT_EQ(NuvDifference(FixtureReadApplicants(B).at(0), Nora), "");
    EXPECT_EQ(ReadFileBytes(FileDiskPath(B.KeepDir + "NORA_QUI.USR")), "Answers of Nora\r\n");
    EXPECT_EQ(FixtureLogMessages(B),
              std::vector<std::string>{"Nora Quill CALLED BACK he is validated"});
}

TEST(E2eDosBoard, ADriveWithoutItsSettingStopsNamingTheLine) {
    TempDir Dir;
    FixtureBbs B = FixtureDefault(Dir.Path());
    MoveToDriveC(B);
    B.ConfigLines[2] = "D:\\OLD\\KEEP\\";
    FixtureWrite(B);
    PtyRun Run = PtyCommand(QUORIX_BINARY, {"/M"}, B.Root);
    Run.Env.push_back({"QUORIX_DRIVE_C", B.Root + "drive_c"});
    PtyResult R = PtyRunProgram(Run);
    EXPECT_EQ(R.ExitCode, 15);
    EXPECT_NE(R.Output.find("Runtime error 15\r\nQUORIX.CFG line 3 (D:\\OLD\\KEEP\\): drive D: "
                            "has no QUORIX_DRIVE_D setting: invalid drive\r\n"),
              std::string::npos)
        << R.Output;
    // Stopped before the maintenance pass made a NUV file.
    EXPECT_FALSE(PathExists(B.DataDir + "quorix.DAT"));
}

} // namespace
