#include "platform/os/drives.h"

#include <filesystem>
#include <gtest/gtest.h>

#include "tests/support/temp_dir.h"

namespace {

TEST(DriveMapPath, PutsTheDrivesDirectoryInPlaceOfTheLetter) {
    TempDir Dir;
    // A board copied from a DOS disk: the directories came over in lower case.
    std::filesystem::create_directories(Dir / "rg/rg/data");
    std::filesystem::create_directories(Dir / "rg/Screens");
    const DriveRoots Roots = {{'C', Dir / "rg"}, {'D', Dir / "rg///"}, {'E', ""}};
    const std::string Root = Dir / "rg";
    struct Case {
        std::string Path;
        bool Mapped;
        std::string Result;
    } Cases[] = {
        {"C:\\RG\\DATA\\", true, Root + "/rg/data/"},
        {"c:\\rg\\Data\\", true, Root + "/rg/data/"},
        {"C:/RG\\DATA/", true, Root + "/rg/data/"},
        {"C:\\SCREENS\\", true, Root + "/Screens/"},
        // What does not exist keeps its spelling below the first missing part.
        {"C:\\RG\\NEW\\DATA\\", true, Root + "/rg/NEW/DATA/"},
        {"C:\\", true, Root + "/"},
        {"C:RG\\", true, Root + "/rg/"},
        {"D:\\RG\\", true, Root + "/rg/"}, // the setting's own trailing "/" is not doubled
        {"E:\\RG\\", false, ""},           // an empty setting maps nothing
        {"F:\\RG\\", false, ""},
        // No drive: the path as it is.
        {"/srv/rg/", true, "/srv/rg/"},
        {"DATA\\", true, "DATA\\"},
        {"", true, ""},
        {"1:\\X\\", true, "1:\\X\\"},
    };
    for (const Case& C : Cases) {
        std::string Result;
        EXPECT_EQ(DriveMapPath(C.Path, Roots, Result), C.Mapped) << C.Path;
        if (C.Mapped) {
            EXPECT_EQ(Result, C.Result) << C.Path;
        }
    }
    EXPECT_EQ(DriveSettingName(DriveLetterOf("z:\\")), "QUORIX_DRIVE_Z");
}

} // namespace
