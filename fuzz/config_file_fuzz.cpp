// QUORIX.CFG as the sysop might write it, loaded with the board's own
// STRING.DAT and nuvstr.ans.
#include <cstddef>
#include <cstdint>
#include <string>

#include "config/config.h"
#include "fuzz/fuzz_board.h"
#include "fuzz/fuzz_stop.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* Data, std::size_t Size) {
    DoorConfigRecord Config;
    if (!FuzzBoardLoads("QUORIX.CFG", Data, Size, Config)) {
        return 0;
    }
    FuzzCheck(Config.YesThreshold >= 0 && Config.YesThreshold <= 255, "YES threshold 0..255");
    FuzzCheck(Config.NoThreshold >= 0 && Config.NoThreshold <= 255, "NO threshold 0..255");
    for (const std::string* Dir : {&Config.DataDir, &Config.ScreenDir, &Config.KeepDir,
                                   &Config.HostSystemDir, &Config.HostDataDir, &Config.DropDir}) {
        FuzzCheck(Dir->empty() || Dir->back() == '/' || Dir->back() == '\\',
                  "a directory ends in its separator");
        FuzzCheck(Dir->find_first_of("\r\n") == std::string::npos, "a directory holds no line end");
    }
    return 0;
}
