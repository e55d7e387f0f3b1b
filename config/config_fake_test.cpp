// The configuration is read in one critical section; the drop-file reader
// takes none of its own (the door call's start brackets it).
#include <filesystem>
#include <gtest/gtest.h>
#include <string>

#include "config/chain_file.h"
#include "config/config.h"
#include "platform/fake/fakes.h"
#include "platform/pc/desqview.h"
#include "store/door_setup.h"
#include "tests/support/temp_dir.h"

namespace {

TEST(ConfigCriticalSections, OneSectionPerReader) {
    TempDir Dir;
    std::filesystem::path Saved = std::filesystem::current_path();
    // LoadConfig opens QUORIX.CFG in the current directory, which belongs to the whole process, so
    // the old one is put back at the end.
    std::filesystem::current_path(Dir.Path());
    WriteFileBytes(Dir / "QUORIX.CFG", Dir.Path() + "\r\n\r\n\r\n\r\n" + Dir.Path() + "\r\n" +
                                           Dir.Path() + "\r\n3\r\n3\r\n10\r\nA\r\nN\r\nY\r\n");
    // 4166 bytes is the least that loads; zero length bytes make both prompts empty.
    WriteFileBytes(Dir / "STRING.DAT", std::string(4166, '\0'));
    WriteFileBytes(Dir / "nuvstr.ans", "one\r\n");
    WriteFileBytes(Dir / "CHAIN.TXT", "1\r\nSMITH\r\n");

    FakeReset();
    FakeMultitaskerVersion = 0x0205;
    DvPresent = DvDetect();
    DoorSetup Setup = LoadDoorSetup();
    EXPECT_EQ(FakeCriticalCalls, 1);
    EXPECT_EQ(FakeCriticalDepth, 0);
    CallerRecord Caller;
    ReadChainFile(Setup.Files.DropDir, Caller);
    // Still 1 after the second reader, so ReadChainFile entered no section.
    EXPECT_EQ(FakeCriticalCalls, 1);
    EXPECT_EQ(FakeCriticalDepth, 0);
    EXPECT_EQ(Caller.UserName, "SMITH");

    DvPresent = false;
    std::filesystem::current_path(Saved);
}

} // namespace
