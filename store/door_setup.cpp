/*
 * Gathers at start-up what the door needs from its settings, configuration and host. LoadDoorSetup
 * picks the host first, since BoardOf needs it, then settles the rules and asks the host for its
 * prompts. The helpers answer with an empty string or a message, and LoadDoorSetup stops the run
 * with that message.
 */
#include "store/door_setup.h"

#include <cstdlib>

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
    // A key with no value in Settings is reported by its bare name.
    return (Value == nullptr ? std::string(Key) : SettingShown(Key, *Value)) + ": " + Wrong;
}

} // namespace

std::string SettingsRules(const DoorSettings& Settings, DoorRules& Rules) {
    // The first refusal ends the checks: with a bad decide, notify is not looked at and only
    // decide is reported.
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

HostEnvironment SettingsHostEnvironment(const DoorSettings& Settings) {
    HostEnvironment Env;
    Env.EnigmaGroups = Settings.Text("enigma_groups");
    Env.LockSeconds = Settings.Text("host_lock_seconds");
    // Without the setting, LockSecondsShown keeps its default, as there is nothing to quote.
    if (const SettingValue* Seconds = Settings.Find("host_lock_seconds")) {
        Env.LockSecondsShown = SettingShown("host_lock_seconds", *Seconds);
    }
    // Synchronet's own name for its ctrl directory, as it sets it for the
    // programs it runs.
    Env.SbbsCtrl = std::getenv("SBBSCTRL");
    return Env;
}

std::string SettingsHost(const DoorSettings& Settings, HostSetting& Host) {
    const SettingValue* Value = Settings.Find("host");
    return HostSettingFrom(Settings.Text("host"), SettingsHostEnvironment(Settings), Host,
                           Value == nullptr ? std::string() : SettingShown("host", *Value));
}

DoorSetup LoadDoorSetup() {
    DoorSetup Setup;
    // Declared outside the block because StartUp fills it inside the region and it is expanded
    // after the region is left.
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
        // The configuration's rules go in first, so that SettingsRules lays the settings over
        // them; the other way round they would be overwritten.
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
