#include "config/config.h"

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <gtest/gtest.h>
#include <string>
#include <vector>

#include "platform/os/text_file.h"
#include "store/door_setup.h"
#include "tests/support/temp_dir.h"

namespace {

const std::string Esc = "\x1b";

// The first record of STRING.DAT with the pause prompt at 730 and the
// yes/no question at 4085, each a length byte and its characters.
std::string StringDat(std::string_view Pause, std::string_view Continue, std::size_t Size = 4166) {
    std::string Bytes(4166, '\0');
    Bytes[730] = static_cast<char>(Pause.size());
    Bytes.replace(731, Pause.size(), Pause);
    Bytes[4085] = static_cast<char>(Continue.size());
    Bytes.replace(4086, Continue.size(), Continue);
    Bytes.resize(Size);
    return Bytes;
}

std::string Lines(const std::vector<std::string>& Items) {
    std::string Text;
    for (const std::string& Item : Items) {
        Text += Item + "\r\n";
    }
    return Text;
}

// A BBS laid out in a fresh directory that is also the current directory,
// where LoadConfig looks for QUORIX.CFG. The tests that read the prompts too
// load the whole setup as the door does (store/door_setup.h).
class LoadConfigTest : public testing::Test {
  protected:
    void SetUp() override {
        Saved = std::filesystem::current_path();
        std::filesystem::current_path(Dir.Path());
        for (const char* Sub : {"DATA", "HOST"}) {
            std::filesystem::create_directory(Dir / Sub);
        }
        WriteSoundFiles();
    }
    void TearDown() override { std::filesystem::current_path(Saved); }

    // The six directory lines, pointing DataDir and HostDataDir at the
    // directories made above.
    std::vector<std::string> DirectoryLines() const {
        return {Dir / "DATA/", "S/", "K/", "Y/", Dir / "HOST/", "D/"};
    }
    void WriteSoundFiles() {
        WriteConfig({"3", "3", "10", "A", "N", "Y"});
        WriteFileBytes(Dir / "HOST/STRING.DAT", StringDat("|14Press any key", "|15More? "));
        WriteFileBytes(Dir / "DATA/nuvstr.ans", "one\r\n");
    }
    void WriteConfig(const std::vector<std::string>& Settings) {
        std::vector<std::string> All = DirectoryLines();
        All.insert(All.end(), Settings.begin(), Settings.end());
        WriteFileBytes(Dir / "QUORIX.CFG", Lines(All));
    }

    TempDir Dir;
    std::filesystem::path Saved;
};

TEST(DirectoryOf, KeepsTheTextUpToTheLastSeparator) {
    struct Case {
        std::string Line, Directory;
    } Cases[] = {
        {"C:\\NUV\\", "C:\\NUV\\"},
        {"C:\\NUV\\NUV.EXE", "C:\\NUV\\"},
        {"C:\\BBS\\NUV", "C:\\BBS\\"},
        {"/unix/dir/", "/unix/dir/"},
        {"/unix/dir/file", "/unix/dir/"},
        {"/bbs/nuv\\data", "/bbs/nuv\\"},
        {"C:\\BBS/NUV\\x", "C:\\BBS/NUV\\"},
        {"/", "/"},
        {"NUV", ""}, // no separator at all: the current directory
        {"", ""},
    };
    for (const Case& C : Cases) {
        EXPECT_EQ(DirectoryOf(C.Line), C.Directory) << C.Line;
    }
}

TEST_F(LoadConfigTest, ReadsEverySetting) {
    // Directory lines as a sysop writes them: with a file name after the
    // directory, with "\" as the separator, with no separator at all.
    std::filesystem::remove(Dir / "QUORIX.CFG");
    std::filesystem::remove(Dir / "DATA/nuvstr.ans");
    WriteFileBytes(Dir / "quorix.cfg", Lines({
                                           Dir / "DATA/NUV.EXE",
                                           "C:\\NUV\\SCREENS\\",
                                           "C:\\NUV\\KEEP",
                                           "/unix/dir/file",
                                           Dir.Path() + "HOST\\STRING.DAT",
                                           "NODE1",
                                           "3 votes",
                                           "   5",
                                           "-10",
                                           "yes",
                                           "Yes",
                                           "no",
                                           "not read",
                                       }));
    // A board moved from DOS: its drive C: is a directory here.
    ::setenv("QUORIX_DRIVE_C", (Dir / "C").c_str(), 1);
    WriteFileBytes(Dir / "DATA/NUVSTR.ANS", "first\r\n\r\n|01Heading\r\nfour\r\n5\r\n6\r\n7\r\n"
                                            "8\r\n9\r\n10\r\neleven");
    DoorSetup Setup = LoadDoorSetup();
    ::unsetenv("QUORIX_DRIVE_C");
    const Board& Config = Setup.Files;
    const DoorRules& Rules = Setup.Rules;
    const PromptList& PromptTable = Setup.Prompts.Table;

    EXPECT_EQ(Config.DataDir, Dir / "DATA/");
    EXPECT_EQ(Config.ScreenDir, Dir / "C/NUV/SCREENS/");
    EXPECT_EQ(Config.KeepDir, Dir / "C/NUV/");
    EXPECT_EQ(Config.HostSystemDir, "/unix/dir/");
    EXPECT_EQ(Config.HostDataDir, Dir.Path() + "HOST\\");
    EXPECT_EQ(Config.DropDir, "");
    EXPECT_EQ(Rules.YesThreshold, 3);
    EXPECT_EQ(Rules.NoThreshold, 5);
    EXPECT_EQ(Rules.NewUserLevel, -10);
    EXPECT_EQ(Rules.ProfileLetter, 'y');
    EXPECT_TRUE(Rules.WaitForCallback);
    EXPECT_FALSE(Rules.EnforceBlacklist);

    EXPECT_EQ(Setup.Prompts.Pause, Esc + "[1;33;40mPress any key");
    EXPECT_EQ(Setup.Prompts.Continue, Esc + "[1;37;40mMore? ");

    EXPECT_EQ(PromptTable[1], "first");
    EXPECT_EQ(PromptTable[2], "");
    EXPECT_EQ(PromptTable[3], Esc + "[0;34;40mHeading");
    EXPECT_EQ(PromptTable[10], "10");
    EXPECT_EQ(PromptTable[11], "eleven"); // the last line has no line end
    for (int N = 12; N <= PromptCount; ++N) {
        EXPECT_EQ(PromptTable[N], "") << N;
    }
}

TEST_F(LoadConfigTest, ReadsAFileSavedOnLinux) {
    // LF line ends throughout, as any Linux editor saves the file.
    std::vector<std::string> All = DirectoryLines();
    All.insert(All.end(), {"4 votes", "2", "  12", "B", "y", "n"});
    std::string Text;
    for (const std::string& Line : All) {
        Text += Line + "\n";
    }
    WriteFileBytes(Dir / "QUORIX.CFG", Text);
    DoorSetup Setup = LoadDoorSetup();
    const Board& Config = Setup.Files;
    const DoorRules& Rules = Setup.Rules;
    EXPECT_EQ(Config.DataDir, Dir / "DATA/");
    EXPECT_EQ(Config.ScreenDir, "S/");
    EXPECT_EQ(Config.HostDataDir, Dir / "HOST/");
    EXPECT_EQ(Config.DropDir, "D/");
    EXPECT_EQ(Rules.YesThreshold, 4);
    EXPECT_EQ(Rules.NoThreshold, 2);
    EXPECT_EQ(Rules.NewUserLevel, 12);
    EXPECT_EQ(Rules.ProfileLetter, 'B');
    EXPECT_TRUE(Rules.WaitForCallback);
    EXPECT_FALSE(Rules.EnforceBlacklist);
    EXPECT_EQ(Setup.Prompts.Table[1], "one");
}

TEST_F(LoadConfigTest, ShortConfigurationFilesGiveDefaults) {
    struct Case {
        std::vector<std::string> Settings;
        std::int16_t Yes, No, Level;
        char Letter;
        bool Wait, Blacklist;
    } Cases[] = {
        {{}, 0, 0, 0, TextEndOfFile, false, false},
        {{"4", "2"}, 4, 2, 0, TextEndOfFile, false, false},
        {{"4", "2", "10", "A"}, 4, 2, 10, 'A', false, false},
        {{"4", "2", "10", "A", "y"}, 4, 2, 10, 'A', true, false},
        // Empty lines: the letter line gives CR, an empty switch is a no.
        {{"4", "2", "10", "", "", ""}, 4, 2, 10, '\r', false, false},
        {{"4", "2", "10", "B", "N", "Y"}, 4, 2, 10, 'B', false, true},
    };
    for (const Case& C : Cases) {
        WriteConfig(C.Settings);
        const DoorRules Config = LoadConfig().Rules;
        SCOPED_TRACE(testing::Message() << C.Settings.size() << " settings");
        EXPECT_EQ(Config.YesThreshold, C.Yes);
        EXPECT_EQ(Config.NoThreshold, C.No);
        EXPECT_EQ(Config.NewUserLevel, C.Level);
        EXPECT_EQ(Config.ProfileLetter, C.Letter);
        EXPECT_EQ(Config.WaitForCallback, C.Wait);
        EXPECT_EQ(Config.EnforceBlacklist, C.Blacklist);
    }
}

TEST_F(LoadConfigTest, PromptTableTakesUpToTwentyLines) {
    std::vector<std::string> TwentyFive;
    for (int N = 1; N <= 25; ++N) {
        TwentyFive.push_back("line " + std::to_string(N));
    }
    std::vector<std::string> FirstTwenty(TwentyFive.begin(), TwentyFive.begin() + 20);
    struct Case {
        std::string File;
        std::vector<std::string> Entries; // entries 1.., the rest empty
    } Cases[] = {
        {Lines(TwentyFive), FirstTwenty},
        // Run after the long file: entries it filled must not linger.
        {"", {""}},
        {"a\r\nb\r\n", {"a", "b"}},
        {"a\r\nb\x1a"
         "c\r\nd\r\n",
         {"a", "b"}},
        {"|04|12Hi\r\n|1x", {Esc + "[0;31;40m" + Esc + "[1;31;40mHi", "|1x"}},
        {std::string(300, 'x') + "\r\nnext", {std::string(255, 'x'), "next"}},
        // Saved by a Linux editor, or by more than one: LF, CR LF and CR
        // each end a line; LF CR is two line ends with an empty prompt
        // between.
        {"a\nb\n", {"a", "b"}},
        {"a\nb\r\nc\rd\n\re", {"a", "b", "c", "d", "", "e"}},
    };
    WriteConfig({});
    for (const Case& C : Cases) {
        WriteFileBytes(Dir / "DATA/nuvstr.ans", C.File);
        const PromptList PromptTable = LoadDoorSetup().Prompts.Table;
        for (int N = 1; N <= PromptCount; ++N) {
            std::size_t I = static_cast<std::size_t>(N - 1);
            EXPECT_EQ(PromptTable[N], I < C.Entries.size() ? C.Entries[I] : "")
                << "entry " << N << " of " << testing::PrintToString(C.File.substr(0, 20));
        }
    }
}

using LoadConfigDeathTest = LoadConfigTest;

TEST_F(LoadConfigDeathTest, FailuresStop) {
    // Each case breaks one thing in an otherwise sound BBS; the files are
    // written afresh for each, since a dying run leaves its changes behind.
    struct Case {
        const char* What;
        std::function<void()> Break;
        int Code;
    } Cases[] = {
        {"no QUORIX.CFG", [&] { std::filesystem::remove(Dir / "QUORIX.CFG"); }, 2},
        {"no STRING.DAT", [&] { std::filesystem::remove(Dir / "HOST/STRING.DAT"); }, 2},
        {"no nuvstr.ans", [&] { std::filesystem::remove(Dir / "DATA/nuvstr.ans"); }, 2},
        {"short STRING.DAT",
         [&] { WriteFileBytes(Dir / "HOST/STRING.DAT", StringDat("Pause", "More", 4165)); }, 100},
        {"word for a number",
         [&] {
             WriteConfig({"3", "five", "10"});
         },
         106},
        {"number too large", [&] { WriteConfig({"40000"}); }, 201},
        // The vote thresholds are byte values.
        {"YES threshold above 255",
         [&] {
             WriteConfig({"256", "3"});
         },
         201},
        {"NO threshold below 0",
         [&] {
             WriteConfig({"3", "-1"});
         },
         201},
        {"a drive letter without its QUORIX_DRIVE setting",
         [&] {
             ::unsetenv("QUORIX_DRIVE_D");
             std::vector<std::string> All = DirectoryLines();
             All[2] = "D:\\NUV\\KEEP\\";
             WriteFileBytes(Dir / "QUORIX.CFG", Lines(All));
         },
         15},
    };
    for (const Case& C : Cases) {
        WriteSoundFiles();
        C.Break();
        EXPECT_EXIT(LoadDoorSetup(), testing::ExitedWithCode(C.Code), "") << C.What;
    }
}

} // namespace
