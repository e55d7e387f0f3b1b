/*
 * Turns a setting of the form word or word:place into a HostSetting and back into text. The word
 * picks an entry of KnownHosts, whose ReadSetting interprets the rest. Errors come back as text,
 * with "" for success.
 */
#include "store/host_setting.h"

#include "platform/os/ascii_case.h"
#include "store/host_ops.h"

std::string HostSettingFrom(const char* Value, const char* Groups, HostSetting& Setting,
                            std::string_view Shown) {
    HostEnvironment Env;
    Env.EnigmaGroups = Groups;
    return HostSettingFrom(Value, Env, Setting, Shown);
}

std::string HostSettingFrom(const char* Value, const HostEnvironment& Env, HostSetting& Setting,
                            std::string_view Named) {
    // A null or empty value succeeds and leaves this default setting.
    Setting = {};
    const std::string_view Text = Value != nullptr ? Value : "";
    if (Text.empty()) {
        return "";
    }
    // Only the first colon splits, so a place may contain colons itself.
    const std::size_t Colon = Text.find(':');
    const std::string_view Word = Text.substr(0, Colon);
    const std::string Shown = !Named.empty()
                                  ? std::string(Named)
                                  : std::string(HostSettingVariable) + "=" + std::string(Text);
    for (const HostOps* Host : KnownHosts()) {
        if (!AsciiSameIgnoringCase(Word, Host->Word)) {
            continue;
        }
        const bool HasPlace = Colon != std::string_view::npos;
        const std::string Why = Host->ReadSetting(
            Shown, HasPlace ? Text.substr(Colon + 1) : std::string_view{}, HasPlace, Env, Setting);
        if (!Why.empty()) {
            // ReadSetting may have filled in part of Setting before it failed.
            Setting = {};
            return Why;
        }
        Setting.Kind = Host->Kind;
        return "";
    }
    return Shown + ": not " + HostSettingChoices();
}

std::string HostSettingChoices() {
    const std::vector<const HostOps*>& Hosts = KnownHosts();
    std::string Text;
    for (std::size_t I = 0; I < Hosts.size(); ++I) {
        // Three forms give "A, B or C", two give "A or B".
        Text += I == 0 ? "" : I + 1 == Hosts.size() ? " or " : ", ";
        Text += Hosts[I]->Form;
    }
    return Text;
}

std::string HostSettingText(const HostSetting& Setting) {
    return HostOf(Setting.Kind).Describe(Setting);
}
