#include "store/door_setup.h"

#include "store/board_lock.h"
#include "store/host_records.h"
#include "term/door_output.h"

DoorSetup LoadDoorSetup() {
    DoorSetup Setup;
    HostStringRecord Strings;
    {
        CriticalRegion Region;
        DoorConfig Config = LoadConfig();
        Setup.Files = BoardOf(Config.Dirs);
        Setup.Rules = Config.Rules;
        Strings = HostReadStringFile(Setup.Files.StringFile);
    }
    Setup.Prompts.Pause = ExpandPipeCodes(HostStringPausePrompt(Strings));
    Setup.Prompts.Continue = ExpandPipeCodes(HostStringContinuePrompt(Strings));
    Setup.Prompts.Table = ReadPromptFile(Setup.Files.PromptFile);
    return Setup;
}
