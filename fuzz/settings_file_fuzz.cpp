// QUORIX.INI's bytes as ReadSettingsText takes them, the environment over
// them, and the typed settings read from the values.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "config/door_settings.h"
#include "fuzz/fuzz_stop.h"

// Puts one input through three stages: the text is parsed, written back and parsed again; the
// environment is laid over it; then the typed readers get the raw values.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* Data, std::size_t Size) {
    const std::string_view Bytes(reinterpret_cast<const char*>(Data), Size);
    const SettingsFileRead Read = ReadSettingsText(Bytes);
    std::string Again;
    for (const auto& [Key, Value] : Read.Values) {
        FuzzCheck(SettingKeyKnown(Key), "only known keys are taken");
        FuzzCheck(Value.Line >= 1, "a value has its line");
        FuzzCheck(Value.Text.find_first_of("\r\n") == std::string::npos, "a value is one line");
        Again += Key + " = " + Value.Text + "\n";
    }
    // Written back one a line, the file reads the same values.
    const SettingsFileRead Reread = ReadSettingsText(Again);
    // Equal counts together with the lookup of each key below show that both reads hold the same
    // keys. Line numbers are not compared, as the rewritten text numbers its lines anew.
    FuzzCheck(Reread.Values.size() == Read.Values.size(), "the values read back");
    for (const auto& [Key, Value] : Read.Values) {
        auto It = Reread.Values.find(Key);
        FuzzCheck(It != Reread.Values.end() && It->second.Text == Value.Text,
                  "each value reads back as it was");
    }
    // The environment wins over every key the file sets.
    std::vector<std::string> Environment;
    // One variable for each key the file set, so every value taken from the file has a rival that
    // must replace it.
    for (const auto& [Key, Value] : Read.Values) {
        Environment.push_back(SettingVariable(Key) + "=env");
    }
    const DoorSettings Settings = SettingsOf(Read, true, Environment);
    for (const auto& [Key, Value] : Read.Values) {
        FuzzCheck(std::string(Settings.Text(Key)) == "env", "the environment wins");
    }
    std::int32_t Level = 0;
    (void)VoteLevelFrom(
        Read.Values.contains("vote_level") ? Read.Values.at("vote_level").Text.c_str() : nullptr,
        Level);
    // The result of the call is dropped on purpose: whether the text was accepted or not, or the
    // key was absent and nullptr was passed, Level must stay in range.
    FuzzCheck(Level >= 0 && Level <= 32767, "a vote level is a security level");
    std::vector<std::string> Words;
    for (const auto& [Key, Value] : Read.Values) {
        // Words is shared by all the rounds, so it is looked at only after a call that returned an
        // empty text.
        if (NotifyCommandFrom(Value.Text.c_str(), Words).empty() && !Words.empty()) {
            FuzzCheck(!Words.front().empty(), "a command names its program");
        }
    }
    return 0;
}
