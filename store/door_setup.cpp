#include "store/door_setup.h"

#include "platform/os/run_error.h"
#include "store/board_lock.h"
#include "store/host_ops.h"
#include "term/door_output.h"

namespace {

// What is wrong with Key's value, the way the sysop wrote it.
std::string Named(const DoorSettings& Settings, std::string_view Key, const std::string& Wrong) {
    if (Wrong.empty()) {
        return "";
    }
    const SettingValue* Value = Settings.Find(Key);
    return (Value == nullptr ? std::string(Key) : SettingShown(Key, *Value)) + ": " + Wrong;
}

} // namespace

std::string SettingsRules(const DoorSettings& Settings, DoorRules& Rules) {
    std::string Wrong =
        Named(Settings, "vote_level", VoteLevelFrom(Settings.Text("vote_level"), Rules.VoteLevel));
    if (Wrong.empty()) {
        Wrong = Named(Settings, "decide", DecideFrom(Settings.Text("decide"), Rules.Decide));
    }
    if (Wrong.empty()) {
        Wrong = Named(Settings, "notify", NotifyCommandFrom(Settings.Text("notify"), Rules.Notify));
    }
    return Wrong;
}

std::string SettingsHost(const DoorSettings& Settings, HostSetting& Host) {
    const SettingValue* Value = Settings.Find("host");
    return HostSettingFrom(Settings.Text("host"), Settings.Text("enigma_groups"), Host,
                           Value == nullptr ? std::string() : SettingShown("host", *Value));
}

DoorSetup LoadDoorSetup() {
    DoorSetup Setup;
    HostPromptTexts Texts;
    {
        CriticalRegion Region;
        Setup.Settings = LoadSettings();
        HostSetting Host;
        if (const std::string Why = SettingsHost(Setup.Settings, Host); !Why.empty()) {
            RunError(DosRangeError, Why);
        }
        DoorConfig Config = LoadConfig(SettingsDriveRoots(Setup.Settings));
        Setup.Files = BoardOf(Config.Dirs, Host);
        Setup.Rules = Config.Rules;
        if (const std::string Why = SettingsRules(Setup.Settings, Setup.Rules); !Why.empty()) {
            RunError(DosRangeError, Why);
        }
        Texts = HostOf(Setup.Files).StartUp(Setup.Files);
    }
    Setup.Prompts.Pause = ExpandPipeCodes(Texts.Pause);
    Setup.Prompts.Continue = ExpandPipeCodes(Texts.Continue);
    Setup.Prompts.Table = ReadPromptFile(Setup.Files.PromptFile);
    return Setup;
}
