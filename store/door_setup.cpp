#include "store/door_setup.h"

#include <cstdlib>

#include "platform/os/run_error.h"
#include "store/board_lock.h"
#include "store/host_ops.h"
#include "term/door_output.h"

DoorSetup LoadDoorSetup() {
    DoorSetup Setup;
    HostSetting Host;
    const std::string Why = HostSettingFrom(std::getenv(std::string(HostSettingVariable).c_str()),
                                            HostEnvironmentNow(), Host);
    if (!Why.empty()) {
        RunError(DosRangeError, Why);
    }
    HostPromptTexts Texts;
    {
        CriticalRegion Region;
        DoorConfig Config = LoadConfig();
        Setup.Files = BoardOf(Config.Dirs, Host);
        Setup.Rules = Config.Rules;
        Texts = HostOf(Setup.Files).StartUp(Setup.Files);
    }
    Setup.Prompts.Pause = ExpandPipeCodes(Texts.Pause);
    Setup.Prompts.Continue = ExpandPipeCodes(Texts.Continue);
    Setup.Prompts.Table = ReadPromptFile(Setup.Files.PromptFile);
    return Setup;
}
