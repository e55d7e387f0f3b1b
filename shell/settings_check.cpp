/*
 * Turns the loaded settings into a list of findings, each with a verdict, the place the value came
 * from and a sentence on its effect. SettingsFindings builds one Lister and passes it to the List
 * functions in turn; each reads values through the shared settings reference and appends to the
 * same vector, so call order is output order. Values are judged by the parsing functions called
 * here, such as HostSettingFrom and SecondsSetting, and an error text they return becomes part of
 * the finding. Nothing here stops at a bad value: it becomes a finding and the listing goes on.
 */
#include "shell/settings_check.h"

#include <string>

#include "call/call_clock.h"
#include "platform/line/line_setting.h"
#include "store/door_setup.h"
#include "store/host_ops.h"
#include "store/host_setting.h"
#include "store/synchronet_locks.h"

namespace {

// The item a setting's line goes under: where its value came from.
std::string ItemOf(std::string_view Key, const SettingValue* Value) {
    // Null means the key was not set, so there is no variable or line to name and the bare key
    // stands in.
    if (Value == nullptr) {
        return std::string(Key);
    }
    if (Value->Source == SettingSource::Environment) {
        return SettingVariable(Key);
    }
    return std::string(SettingsFileName) + " line " + std::to_string(Value->Line);
}

// "key = value" and its source, as the line begins.
std::string Said(std::string_view Key, const SettingValue* Value, std::string_view Default) {
    // Default is printed only in this branch, so a caller that knows the key is set may pass an
    // empty one, as ListDrives does.
    if (Value == nullptr) {
        return std::string(Default) + " (default)";
    }
    // A value from the file gets no suffix, since ItemOf already names its line.
    std::string Text = std::string(Key) + " = " + Value->Text;
    if (Value->Source == SettingSource::Environment) {
        Text += " (environment)";
    }
    return Text;
}

// Null and empty text count as usable. For other text, -1 is passed as the fallback so that a
// negative result marks a value SecondsSetting did not take.
bool SecondsUsable(const char* Text) {
    return Text == nullptr || *Text == 0 || SecondsSetting(Text, -1) >= 0;
}

// Collects the findings of one run. It keeps only a reference to the settings, which must outlive
// it; the findings own their strings.
struct Lister {
    const DoorSettings& Settings;
    std::vector<CheckFinding> Findings{};

    // Looks the key up itself, so item and text describe the same value. An unset vote_level gives
    // the item "vote_level" and a text beginning "0 (default): ".
    void Add(CheckVerdict Verdict, std::string_view Key, std::string_view Default,
             const std::string& Meaning) {
        const SettingValue* Value = Settings.Find(Key);
        Findings.push_back(
            {Verdict, ItemOf(Key, Value), Said(Key, Value, Default) + ": " + Meaning});
    }
    // A value the door cannot use: Why says so.
    void AddUnusable(std::string_view Key, std::string_view Default, const std::string& Why) {
        Add(CheckVerdict::Fail, Key, Default, Why + ": every mode stops with error 201");
    }
};

void ListHost(Lister& L) {
    HostSetting Host;
    const std::string Wrong =
        HostSettingFrom(L.Settings.Text("host"), SettingsHostEnvironment(L.Settings), Host, " ");
    if (!Wrong.empty()) {
        // The error text may begin with blanks and colons, which would double the ": " that Add
        // writes. It must hold some other character, or substr would throw.
        L.AddUnusable("host", "renegade", Wrong.substr(Wrong.find_first_not_of(" :")));
    } else {
        L.Add(CheckVerdict::Ok, "host", "renegade", HostSettingText(Host));
    }
    std::string Groups;
    for (const std::string& G : Host.Groups) {
        Groups += (Groups.empty() ? "" : ", ") + G;
    }
    // The groups matter only to an Enigma host; for another kind the line still appears and names
    // the host that ignores them. Two groups A and B read "joins A, B".
    L.Add(CheckVerdict::Ok, "enigma_groups", "none",
          Host.Kind == HostKind::Enigma
              ? (Groups.empty() ? std::string("a validated user joins no group")
                                : "a validated user joins " + Groups)
              : "not used on " + std::string(HostOf(Host.Kind).Name));
    // The wait is held in milliseconds, while the key and this line speak of seconds, hence both
    // divisions by 1000.
    L.Add(CheckVerdict::Ok, "host_lock_seconds", std::to_string(SbbsLockWaitMs / 1000),
          Host.Kind == HostKind::Synchronet
              ? "Synchronet's locks tried for " + std::to_string(Host.LockWaitMs / 1000) +
                    " seconds"
              : "not used on " + std::string(HostOf(Host.Kind).Name));
}

// Serves both idle settings; What begins the sentence, as in "idle limit off" for a value of 0.
void ListIdle(Lister& L, std::string_view Key, std::int32_t Default, std::string_view What) {
    const char* Text = L.Settings.Text(Key);
    const std::string Fallback = std::to_string(Default);
    // Must come before the read with the real default, which would otherwise hide a bad value
    // behind it. The verdict is Fail, but unlike AddUnusable the text promises a fallback, not a
    // stop.
    if (!SecondsUsable(Text)) {
        L.Add(CheckVerdict::Fail, Key, Fallback,
              "not a number of seconds; the door takes " + Fallback + " instead");
        return;
    }
    const std::int32_t Seconds = SecondsSetting(Text, Default);
    L.Add(CheckVerdict::Ok, Key, Fallback,
          Seconds == 0 ? std::string(What) + " off"
                       : std::string(What) + " " + std::to_string(Seconds) + " seconds");
}

void ListRules(Lister& L, NotifyProgram Program) {
    std::int32_t Level = 0;
    if (const std::string Wrong = VoteLevelFrom(L.Settings.Text("vote_level"), Level);
        !Wrong.empty()) {
        L.AddUnusable("vote_level", "0", Wrong);
    } else {
        // The level itself is enough: with 50, a caller at 50 votes and one at 49 does not.
        L.Add(CheckVerdict::Ok, "vote_level", "0",
              Level == 0
                  ? std::string("everyone who may run /V votes")
                  : "a caller below security level " + std::to_string(Level) + " may not vote");
    }
    DecideMode Mode = DecideMode::Votes;
    if (const std::string Wrong = DecideFrom(L.Settings.Text("decide"), Mode); !Wrong.empty()) {
        L.AddUnusable("decide", "votes", Wrong);
    } else {
        L.Add(CheckVerdict::Ok, "decide", "votes",
              Mode == DecideMode::Votes
                  ? "the votes decide a case when they reach a threshold"
                  : "a case whose votes reach a threshold waits for the sysop's command");
    }
    std::vector<std::string> Words;
    if (const std::string Wrong = NotifyCommandFrom(L.Settings.Text("notify"), Words);
        !Wrong.empty()) {
        // The order of these tests matters: Words counts only once parsing succeeded, and front()
        // needs at least one word. Program is looked at last, so it has no effect when no command
        // is set.
        L.AddUnusable("notify", "none", Wrong);
    } else if (Words.empty()) {
        L.Add(CheckVerdict::Ok, "notify", "none", "no command is run");
    } else if (Program == NotifyProgram::Missing) {
        // A warning, not a failure: only the notices are lost.
        L.Add(CheckVerdict::Warn, "notify", "none",
              Words.front() + " is not found or not runnable: every notice would fail (the "
                              "log says so); name the program with its path");
    } else {
        L.Add(CheckVerdict::Ok, "notify", "none",
              "runs " + Words.front() +
                  " after every application, decision and case left "
                  "for the sysop");
    }
}

void ListPorts(Lister& L) {
    for (int Port = 1; Port <= 255; ++Port) {
        const std::string Key = "com" + std::to_string(Port);
        const SettingValue* Value = L.Settings.Find(Key);
        if (Value == nullptr && Port > 4) {
            continue;
        }
        // Device numbers start at 0, so an unset com1 reads "/dev/ttyS0 (default): port 1's line".
        const std::string Device = "/dev/ttyS" + std::to_string(Port - 1);
        if (Value == nullptr) {
            L.Add(CheckVerdict::Ok, Key, Device, "port " + std::to_string(Port) + "'s line");
            continue;
        }
        const LineSettingRead Read = ReadLineSetting(Value->Text);
        if (!Read.Error.empty()) {
            L.Add(CheckVerdict::Fail, Key, Device,
                  Read.Error + ": a call on port " + std::to_string(Port) + " has no line");
        } else {
            // A setting that asks for no line is a valid choice, so it is Ok; only text that
            // ReadLineSetting reports an error for fails.
            L.Add(CheckVerdict::Ok, Key, Device,
                  Read.Setting.Kind == LineKind::None
                      ? "port " + std::to_string(Port) + " has no line"
                      : "port " + std::to_string(Port) + "'s line");
        }
    }
}

void ListDrives(Lister& L) {
    for (char Letter = 'a'; Letter <= 'z'; ++Letter) {
        const std::string Key = std::string("drive_") + Letter;
        const SettingValue* Value = L.Settings.Find(Key);
        if (Value == nullptr) {
            continue;
        }
        // Keys use the small letter and the text the capital: 'c' - 'a' + 'A' is 'C', so drive_c
        // is reported as "drive C:".
        const char Upper = static_cast<char>(Letter - 'a' + 'A');
        // An empty value still counts as set, so it gets a line saying that the drive is not
        // mapped.
        L.Add(CheckVerdict::Ok, Key, "",
              Value->Text.empty() ? std::string("empty: drive ") + Upper + ": is not mapped"
                                  : std::string("drive ") + Upper + ": is " + Value->Text);
    }
}

} // namespace

std::vector<CheckFinding> SettingsFindings(const DoorSettings& Settings, NotifyProgram Program) {
    Lister L{Settings};
    // A missing file is Ok, because the environment and the defaults can supply every setting.
    L.Findings.push_back({CheckVerdict::Ok, std::string(SettingsFileName),
                          Settings.FileFound
                              ? std::string("read; the environment wins where it sets a key")
                              : std::string("none: the settings come from the environment or "
                                            "their defaults")});
    // Pushed directly instead of through Add, because a note carries a line number and a text but
    // no key to look up.
    for (const SettingsNote& Note : Settings.Notes) {
        L.Findings.push_back({CheckVerdict::Warn,
                              std::string(SettingsFileName) + " line " + std::to_string(Note.Line),
                              Note.Text});
    }
    ListHost(L);
    ListIdle(L, IdleSecondsSetting, IdleSecondsDefault, "idle limit");
    ListIdle(L, IdleWarningSetting, IdleWarningDefault, "warning before the idle limit's end");
    ListRules(L, Program);
    ListPorts(L);
    ListDrives(L);
    return L.Findings;
}
