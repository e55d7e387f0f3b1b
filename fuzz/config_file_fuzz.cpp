// QUORIX.CFG as the sysop might write it, loaded with the board's own
// STRING.DAT and nuvstr.ans.
#include <cstddef>
#include <cstdint>
#include <string>

#include "fuzz/fuzz_board.h"
#include "fuzz/fuzz_stop.h"
#include "store/door_setup.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* Data, std::size_t Size) {
    DoorSetup Setup;
    // A rejected configuration leaves nothing to check; the ranges below are promised only for a
    // setup that loaded.
    if (!FuzzBoardLoads("QUORIX.CFG", Data, Size, Setup)) {
        return 0;
    }
    const DoorRules& Rules = Setup.Rules;
    FuzzCheck(Rules.YesThreshold >= 0 && Rules.YesThreshold <= 255, "YES threshold 0..255");
    FuzzCheck(Rules.NoThreshold >= 0 && Rules.NoThreshold <= 255, "NO threshold 0..255");
    const Board& B = Setup.Files;
    for (const std::string* Dir :
         {&B.DataDir, &B.ScreenDir, &B.KeepDir, &B.HostSystemDir, &B.HostDataDir, &B.DropDir}) {
        // File names are appended to a directory as they stand: without its separator "DROP" would
        // give "DROPDOOR32.SYS". Both separators count, and an empty directory is allowed.
        FuzzCheck(Dir->empty() || Dir->back() == '/' || Dir->back() == '\\',
                  "a directory ends in its separator");
        FuzzCheck(Dir->find_first_of("\r\n") == std::string::npos, "a directory holds no line end");
    }
    return 0;
}
