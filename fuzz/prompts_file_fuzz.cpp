// nuvstr.ans, the door's prompt lines: read line by line, pipe codes
// expanded, twenty entries at most.
#include <cstddef>
#include <cstdint>

#include "fuzz/fuzz_board.h"
#include "fuzz/fuzz_stop.h"
#include "store/door_setup.h"
#include "term/door_output.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* Data, std::size_t Size) {
    DoorSetup Setup;
    FuzzCheck(FuzzBoardLoads("nuvstr.ans", Data, Size, Setup), "nuvstr.ans of any content loads");
    FuzzCheck(Setup.Prompts.Table[0].empty(), "entry 0 unused");
    for (const std::string& Prompt : Setup.Prompts.Table) {
        FuzzCheck(Prompt.size() <= TextMax, "a prompt of at most 255 characters");
    }
    return 0;
}
