/*
 * Merges the text of QUORIX.INI and the process environment into one map of settings, and turns
 * single values into types the door can use. LoadSettings gathers both sources and passes them to
 * SettingsOf, which starts from what ReadSettingsText took from the file and lays the environment
 * over it. Both paths lower a key before they ask SettingKeyKnown, which compares in lower case.
 * Values stay plain text in the map; the functions ending in From check them later and return a
 * complaint, or an empty string when the text is usable.
 */
#include "config/door_settings.h"

#include <array>
#include <unistd.h>

#include "platform/os/ascii_case.h"
#include "platform/os/files.h"

namespace {

// The size must match the list: were it larger, the spare entries would be empty views and a line
// with nothing before its = would pass as a known key.
constexpr std::array<std::string_view, 8> FixedKeys = {"host",
                                                       "enigma_groups",
                                                       "host_lock_seconds",
                                                       "idle_seconds",
                                                       "idle_warning_seconds",
                                                       "vote_level",
                                                       "decide",
                                                       "notify"};

// The highest port a drop file can name.
constexpr int PortMax = 255;

std::string_view Trimmed(std::string_view Text) {
    const std::size_t First = Text.find_first_not_of(" \t");
    if (First == std::string_view::npos) {
        return {};
    }
    const std::size_t Last = Text.find_last_not_of(" \t");
    return Text.substr(First, Last - First + 1);
}

std::string Lower(std::string_view Text) {
    std::string Out(Text);
    for (char& Ch : Out) {
        if (Ch >= 'A' && Ch <= 'Z') {
            Ch = static_cast<char>(Ch - 'A' + 'a');
        }
    }
    return Out;
}

bool PortKey(std::string_view Key) {
    // The length is tested before Key[3] is read and leaves at most three digits, so Port cannot
    // overflow. Refusing a leading 0 shuts out com0 and gives each port one spelling: com1, not
    // com01.
    if (!Key.starts_with("com") || Key.size() < 4 || Key.size() > 6 || Key[3] == '0') {
        return false;
    }
    int Port = 0;
    for (char Ch : Key.substr(3)) {
        if (Ch < '0' || Ch > '9') {
            return false;
        }
        Port = Port * 10 + (Ch - '0');
    }
    return Port <= PortMax;
}

bool DriveKey(std::string_view Key) {
    return Key.size() == 7 && Key.starts_with("drive_") && Key[6] >= 'a' && Key[6] <= 'z';
}

} // namespace

SettingsFileRead ReadSettingsText(std::string_view Bytes) {
    SettingsFileRead Read;
    if (const std::size_t End = Bytes.find('\x1a'); End != std::string_view::npos) {
        Bytes = Bytes.substr(0, End);
    }
    // A Windows editor's byte order mark is no part of the first key.
    if (Bytes.starts_with("\xef\xbb\xbf")) {
        Bytes.remove_prefix(3);
    }
    int Number = 0;
    std::size_t At = 0;
    while (At < Bytes.size()) {
        ++Number;
        std::size_t End = Bytes.find_first_of("\r\n", At);
        if (End == std::string_view::npos) {
            End = Bytes.size();
        }
        const std::string_view Line = Trimmed(Bytes.substr(At, End - At));
        At = End;
        // CR LF counts as one line end: At steps over the CR here and over the LF below. A lone CR
        // or LF takes only the second step, so two in a row still make an empty line with its own
        // number.
        if (At < Bytes.size() && Bytes[At] == '\r' && At + 1 < Bytes.size() &&
            Bytes[At + 1] == '\n') {
            ++At;
        }
        if (At < Bytes.size()) {
            ++At;
        }
        if (Line.empty() || Line.front() == '#') {
            continue;
        }
        // The first = divides the line, so a value may hold others: "notify = x a=b" has the value
        // "x a=b".
        const std::size_t Equals = Line.find('=');
        if (Equals == std::string_view::npos) {
            Read.Notes.push_back({Number, "not key = value, not read"});
            continue;
        }
        const std::string Key = Lower(Trimmed(Line.substr(0, Equals)));
        const std::string Value(Trimmed(Line.substr(Equals + 1)));
        if (!SettingKeyKnown(Key)) {
            Read.Notes.push_back({Number, "unknown key " +
                                              (Key.empty() ? std::string("(none)") : Key) +
                                              ", not read: a typo?"});
            continue;
        }
        if (auto Was = Read.Values.find(Key); Was != Read.Values.end()) {
            Read.Notes.push_back({Number, Key + " set again (line " +
                                              std::to_string(Was->second.Line) +
                                              " too): this line counts"});
        }
        Read.Values[Key] = {Value, SettingSource::File, Number};
    }
    return Read;
}

bool SettingKeyKnown(std::string_view Key) {
    for (std::string_view Fixed : FixedKeys) {
        if (Key == Fixed) {
            return true;
        }
    }
    return PortKey(Key) || DriveKey(Key);
}

std::string SettingVariable(std::string_view Key) {
    std::string Name = "QUORIX_";
    for (char Ch : Key) {
        Name += AsciiUpper(Ch);
    }
    return Name;
}

const SettingValue* DoorSettings::Find(std::string_view Key) const {
    // The pointer leads into Values, so it holds while that entry stays in the map; adding other
    // keys does not move it.
    auto It = Values.find(std::string(Key));
    return It == Values.end() ? nullptr : &It->second;
}

const char* DoorSettings::Text(std::string_view Key) const {
    const SettingValue* Value = Find(Key);
    return Value == nullptr ? nullptr : Value->Text.c_str();
}

DoorSettings SettingsOf(const SettingsFileRead& File, bool FileFound,
                        const SettingsEnvironment& Environment) {
    DoorSettings Settings;
    Settings.Values = File.Values;
    Settings.Notes = File.Notes;
    Settings.FileFound = FileFound;
    // A variable set, even to nothing, is the sysop's word for this run.
    for (const std::string& Entry : Environment) {
        const std::size_t Equals = Entry.find('=');
        // The prefix holds no =, so past this test Equals is at least 7 and substr(7) below stays
        // in range.
        if (Equals == std::string::npos || !Entry.starts_with("QUORIX_")) {
            continue;
        }
        const std::string Name = Entry.substr(0, Equals);
        const std::string Key = Lower(std::string_view(Name).substr(7));
        // Rebuilding the name admits only the upper-case spelling: QUORIX_com2 lowers to the known
        // key com2, but SettingVariable gives QUORIX_COM2, so the entry is passed over.
        if (SettingKeyKnown(Key) && SettingVariable(Key) == Name) {
            Settings.Values[Key] = {Entry.substr(Equals + 1), SettingSource::Environment, 0};
        }
    }
    return Settings;
}

DoorSettings LoadSettings() {
    SettingsFileRead File;
    const bool Found = FileIsRegular(SettingsFileName);
    if (Found) {
        File = ReadSettingsText(FileReadAll(SettingsFileName));
    }
    SettingsEnvironment Environment;
    for (char** Entry = environ; *Entry != nullptr; ++Entry) {
        if (std::string_view(*Entry).starts_with("QUORIX_")) {
            Environment.emplace_back(*Entry);
        }
    }
    return SettingsOf(File, Found, Environment);
}

std::string SettingSourceText(std::string_view Key, const SettingValue& Value) {
    switch (Value.Source) {
    case SettingSource::File:
        return std::string(SettingsFileName) + " line " + std::to_string(Value.Line);
    case SettingSource::Environment:
        return "environment " + SettingVariable(Key);
    case SettingSource::Default:
        break;
    }
    return "default";
}

std::string SettingShown(std::string_view Key, const SettingValue& Value) {
    if (Value.Source == SettingSource::File) {
        return std::string(SettingsFileName) + " line " + std::to_string(Value.Line) + ": " +
               std::string(Key) + " = " + Value.Text;
    }
    return SettingVariable(Key) + "=" + Value.Text;
}

DriveRoots SettingsDriveRoots(const DoorSettings& Settings) {
    DriveRoots Roots;
    for (char Letter = 'a'; Letter <= 'z'; ++Letter) {
        // A letter that neither source sets gets no entry, while a drive set to nothing gets an
        // empty one.
        if (const SettingValue* Value = Settings.Find(std::string("drive_") + Letter)) {
            Roots[AsciiUpper(Letter)] = Value->Text;
        }
    }
    return Roots;
}

std::string VoteLevelFrom(const char* Text, std::int32_t& Level) {
    // Set before any return, so a refused text leaves 0 and not the caller's old value.
    Level = 0;
    if (Text == nullptr || *Text == 0) {
        return "";
    }
    std::int32_t Value = 0;
    for (const char* At = Text; *At != 0; ++At) {
        // The limit is tested before the multiplication, which keeps Value at 32769 or less: 3276
        // may take one more digit, 3277 may not. The test after the loop then refuses 32768 and
        // 32769.
        if (*At < '0' || *At > '9' || Value > 3276) {
            return "not a security level 0 to 32767";
        }
        Value = Value * 10 + (*At - '0');
    }
    if (Value > 32767) {
        return "not a security level 0 to 32767";
    }
    Level = Value;
    return "";
}

std::string DecideFrom(const char* Text, DecideMode& Mode) {
    Mode = DecideMode::Votes;
    const std::string_view Value = Text == nullptr ? "" : Text;
    if (Value.empty() || AsciiSameIgnoringCase(Value, "votes")) {
        return "";
    }
    if (AsciiSameIgnoringCase(Value, "sysop")) {
        Mode = DecideMode::Sysop;
        return "";
    }
    return "not votes or sysop";
}

std::string NotifyCommandFrom(const char* Text, std::vector<std::string>& Words) {
    Words.clear();
    const std::string_view Value = Text == nullptr ? "" : Text;
    std::string Word;
    // Tells an empty word from no word: a pair of quotes sets it and so yields an empty argument,
    // while a run of blanks yields nothing.
    bool InWord = false;
    bool Quoted = false;
    for (char Ch : Value) {
        // Quotes only switch the splitting at blanks off and on, and may stand inside a word: a"b
        // c"d becomes the one word ab cd. A backslash is an ordinary character, so it cannot
        // escape a quote.
        if (Ch == '"') {
            Quoted = !Quoted;
            InWord = true;
        } else if (!Quoted && (Ch == ' ' || Ch == '\t')) {
            if (InWord) {
                Words.push_back(Word);
            }
            Word.clear();
            InWord = false;
        } else {
            Word += Ch;
            InWord = true;
        }
    }
    if (Quoted) {
        Words.clear();
        return "a double quote is not closed";
    }
    if (InWord) {
        Words.push_back(Word);
    }
    if (!Words.empty() && Words.front().empty()) {
        Words.clear();
        return "names no program";
    }
    return "";
}
