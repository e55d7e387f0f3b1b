#include "config/drop_file.h"

#include <filesystem>
#include <gtest/gtest.h>
#include <string>

#include "tests/support/temp_dir.h"

namespace {

// Which drop file a call reads: the door's order of preference in a
// directory, and --drop's path, a directory or a file named as the door
// knows it.
TEST(DropFileOf, TheOrderOfPreferenceAndDropsPath) {
    TempDir Dir;
    std::filesystem::create_directories(Dir / "all");
    std::filesystem::create_directories(Dir / "two");
    std::filesystem::create_directories(Dir / "one");
    std::filesystem::create_directories(Dir / "none");
    for (const char* Name : {"all/CHAIN.TXT", "all/door32.sys", "all/DOOR.SYS", "two/DOOR32.SYS",
                             "two/door.sys", "one/Door.Sys", "other.txt"}) {
        WriteFileBytes(Dir / Name, "");
    }
    const std::string Root = Dir.Path();
    struct Case {
        std::string DropDir;
        std::string Drop;
        std::string Path;
        DropKind Kind;
    } Cases[] = {
        {Root + "all/", "", Root + "all/CHAIN.TXT", DropKind::Chain},
        {Root + "two/", "", Root + "two/DOOR32.SYS", DropKind::Door32},
        {Root + "one/", "", Root + "one/DOOR.SYS", DropKind::DoorSys},
        // None there: CHAIN.TXT, whose open stops the call.
        {Root + "none/", "", Root + "none/CHAIN.TXT", DropKind::Chain},
        // --drop in DropDir's place: a directory, with or without its "/".
        {Root + "all/", Root + "two", Root + "two/DOOR32.SYS", DropKind::Door32},
        {Root + "all/", Root + "one/", Root + "one/DOOR.SYS", DropKind::DoorSys},
        // A file, read as its name says, even where a preferred one is.
        {Root + "all/", Root + "all/DOOR.SYS", Root + "all/DOOR.SYS", DropKind::DoorSys},
        {"", Root + "all/door32.sys", Root + "all/door32.sys", DropKind::Door32},
        // A drop file not yet written is read where it is named.
        {"", Root + "none/DOOR.SYS", Root + "none/DOOR.SYS", DropKind::DoorSys},
    };
    for (const Case& C : Cases) {
        SCOPED_TRACE(C.DropDir + " | " + C.Drop);
        const DropFile F = DropFileOf(C.DropDir, C.Drop);
        EXPECT_EQ(F.Kind, C.Kind);
        EXPECT_EQ(F.Path, C.Path);
    }
    EXPECT_EXIT((void)DropFileOf(Root + "all/", Root + "other.txt"), testing::ExitedWithCode(201),
                "the door reads CHAIN.TXT, DOOR32.SYS or DOOR.SYS");
}

} // namespace
