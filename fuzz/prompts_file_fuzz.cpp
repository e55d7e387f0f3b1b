// nuvstr.ans, the door's prompt lines: read line by line, pipe codes
// expanded, twenty entries at most.
#include <cstddef>
#include <cstdint>

#include "config/config.h"
#include "fuzz/fuzz_board.h"
#include "fuzz/fuzz_stop.h"
#include "term/door_output.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* Data, std::size_t Size) {
    DoorConfigRecord Config;
    FuzzCheck(FuzzBoardLoads("nuvstr.ans", Data, Size, Config), "nuvstr.ans of any content loads");
    FuzzCheck(PromptTable[0].empty(), "entry 0 unused");
    for (const std::string& Prompt : PromptTable) {
        FuzzCheck(Prompt.size() <= TextMax, "a prompt of at most 255 characters");
    }
    return 0;
}
