// STRING.DAT as the host left it: the record read by LoadDoorSetup for its two
// prompts, and the prompts' own setters and getters on the same bytes.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "fuzz/fuzz_board.h"
#include "fuzz/fuzz_stop.h"
#include "store/door_setup.h"
#include "store/host_records.h"
#include "term/door_output.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* Data, std::size_t Size) {
    DoorSetup Setup;
    if (FuzzBoardLoads("STRING.DAT", Data, Size, Setup)) {
        FuzzCheck(Size >= HostStringSize, "a short STRING.DAT stops");
        FuzzCheck(Setup.Prompts.Pause.size() <= TextMax && Setup.Prompts.Continue.size() <= TextMax,
                  "prompts of at most 255 characters");
    }

    // The same bytes as a record in memory: what a setter writes, the getter
    // reads back, cut to the field.
    HostStringRecord Record = HostStringNew();
    std::memcpy(Record.Image.data(), Data, std::min(Size, HostStringSize));
    const std::string Pause = HostStringPausePrompt(Record);
    const std::string Continue = HostStringContinuePrompt(Record);
    FuzzCheck(Pause.size() <= HostPausePromptMax, "pause prompt within its field");
    FuzzCheck(Continue.size() <= HostContinuePromptMax, "yes/no question within its field");
    HostStringSetPausePrompt(Record, Continue);
    HostStringSetContinuePrompt(Record, Pause);
    FuzzCheck(HostStringPausePrompt(Record) == Continue, "pause prompt read back");
    FuzzCheck(HostStringContinuePrompt(Record) == Pause.substr(0, HostContinuePromptMax),
              "yes/no question read back");
    return 0;
}
