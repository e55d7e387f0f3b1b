#include "fuzz/fuzz_board.h"

#include "fuzz/fuzz_stop.h"
#include "store/host_records.h"

std::string FuzzBoardStringFile() {
    HostStringRecord Strings = HostStringNew();
    HostStringSetPausePrompt(Strings, "|14(|15Pause|14)");
    HostStringSetContinuePrompt(Strings, "Continue? ");
    return std::string(Strings.Image.begin(), Strings.Image.end());
}

void FuzzBoardLay() {
    const std::string& Dir = FuzzScratchDir();
    FuzzWriteFile(Dir + "QUORIX.CFG", FuzzConfigText);
    FuzzWriteFile(Dir + "STRING.DAT", FuzzBoardStringFile());
    FuzzWriteFile(Dir + "nuvstr.ans", FuzzPromptsText);
}
