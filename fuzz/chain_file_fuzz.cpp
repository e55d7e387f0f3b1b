// CHAIN.TXT as the BBS wrote it for the caller.
#include <cstddef>
#include <cstdint>
#include <string>

#include "config/chain_file.h"
#include "fuzz/fuzz_stop.h"
#include "term/door_output.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* Data, std::size_t Size) {
    CallerRecord Info;
    // After a stop Info may be only partly filled, so the properties are checked only for a read
    // that ran to its end.
    if (!FuzzFileRunsToEnd("CHAIN.TXT", Data, Size,
                           [&] { ReadChainFile(FuzzScratchDir(), Info); })) {
        return 0;
    }
    FuzzCheck(Info.UserName.size() <= TextMax && Info.LastCallDate.size() <= TextMax,
              "lines of at most 255 characters");
    FuzzCheck(Info.UserName.find_first_of("\r\n") == std::string::npos &&
                  Info.LastCallDate.find_first_of("\r\n") == std::string::npos,
              "a line holds no line end");
    FuzzCheck(Info.Node == 0, "CHAIN.TXT names no node");
    return 0;
}
