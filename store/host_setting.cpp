#include "store/host_setting.h"

#include "platform/os/ascii_case.h"
#include "store/enigma_users.h"

std::string HostSettingFrom(const char* Value, const char* Groups, HostSetting& Setting,
                            std::string_view Shown) {
    Setting = {};
    const std::string_view Text = Value != nullptr ? Value : "";
    if (Text.empty() || AsciiSameIgnoringCase(Text, "renegade")) {
        return "";
    }
    constexpr std::string_view Enigma = "enigma:";
    const std::string Named = !Shown.empty()
                                  ? std::string(Shown)
                                  : std::string(HostSettingVariable) + "=" + std::string(Text);
    if (Text.size() < Enigma.size() ||
        !AsciiSameIgnoringCase(Text.substr(0, Enigma.size()), Enigma)) {
        return Named + ": not renegade or enigma:DIRECTORY";
    }
    std::string Dir(Text.substr(Enigma.size()));
    if (Dir.empty()) {
        return Named + " names no directory (enigma:DIRECTORY, the directory of " +
               std::string(EnigmaDatabaseName) + ")";
    }
    if (Dir.back() != '/') {
        Dir += '/';
    }
    Setting.Kind = HostKind::Enigma;
    Setting.Directory = Dir;
    Setting.Database = Dir + std::string(EnigmaDatabaseName);
    Setting.Groups = EnigmaGroupsFrom(Groups);
    return "";
}

std::string HostSettingText(const HostSetting& Setting) {
    switch (Setting.Kind) {
    case HostKind::Enigma:
        return "ENiGMA\xab"
               " database " +
               Setting.Database;
    case HostKind::Renegade:
        break;
    }
    return "Renegade files in HostDataDir";
}
