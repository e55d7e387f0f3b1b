#include "fuzz/fuzz_board.h"

#include "fuzz/fuzz_stop.h"
#include "store/door_setup.h"
#include "store/host_records.h"

namespace {

// Writes the three files afresh; the scratch directory is current.
void LayBoard() {
    const std::string& Dir = FuzzScratchDir();
    FuzzWriteFile(Dir + "QUORIX.CFG", FuzzConfigText);
    FuzzWriteFile(Dir + "STRING.DAT", FuzzBoardStringFile());
    FuzzWriteFile(Dir + "nuvstr.ans", FuzzPromptsText);
}

} // namespace

std::string FuzzBoardStringFile() {
    HostStringRecord Strings = HostStringNew();
    HostStringSetPausePrompt(Strings, "|14(|15Pause|14)");
    HostStringSetContinuePrompt(Strings, "Continue? ");
    return std::string(Strings.Image.begin(), Strings.Image.end());
}

bool FuzzBoardLoads(std::string_view Name, const std::uint8_t* Data, std::size_t Size,
                    DoorSetup& Setup) {
    // Each target fuzzes one file and overwrites it with every input, so the
    // other two stay as laid here.
    static const bool Laid = (LayBoard(), true);
    (void)Laid;
    return FuzzFileRunsToEnd(Name, Data, Size, [&] { Setup = LoadDoorSetup(); });
}
