/*
 * Turns the text of main.ini into a SbbsMainIni in one pass over its lines, and works out from its
 * data directory where the user base is. The reader remembers the current section and passes over
 * keys it has no use for; a key given twice keeps its last value. Nothing is reported: a number
 * that cannot be read becomes 0, and a new-user level or set that is not there stays empty for the
 * caller to notice.
 */
#include "store/synchronet_ini.h"

#include <charconv>
#include <cstdint>

#include "platform/os/ascii_case.h"
#include "platform/os/files.h"

namespace {

// The result is a view into Text, not a copy. A carriage return is dropped at the end only, which
// is where a CRLF file leaves it once the line is cut at the newline.
std::string_view Trimmed(std::string_view Text) {
    while (!Text.empty() && (Text.front() == ' ' || Text.front() == '\t')) {
        Text.remove_prefix(1);
    }
    while (!Text.empty() && (Text.back() == ' ' || Text.back() == '\t' || Text.back() == '\r')) {
        Text.remove_suffix(1);
    }
    return Text;
}

// A number as Synchronet's reader takes it: 0x... hex, else decimal; what
// follows the digits is left in Rest.
std::uint64_t NumberOf(std::string_view Text, std::string_view* Rest = nullptr) {
    int Base = 10;
    // A bare "0x" is too short to be hex: it reads as decimal 0 and leaves "x" in Rest.
    if (Text.size() > 2 && Text[0] == '0' && (Text[1] == 'x' || Text[1] == 'X')) {
        Text.remove_prefix(2);
        Base = 16;
    }
    std::uint64_t Value = 0;
    const auto [End, Error] = std::from_chars(Text.data(), Text.data() + Text.size(), Value, Base);
    if (Rest != nullptr) {
        *Rest = Text.substr(static_cast<std::size_t>(End - Text.data()));
    }
    // from_chars takes no sign for an unsigned value and fails on overflow, so "-5" and a number
    // over 64 bits both give 0.
    return Error == std::errc() ? Value : 0;
}

std::uint64_t BytesOf(std::string_view Text) {
    std::string_view Unit;
    const std::uint64_t Value = NumberOf(Text, &Unit);
    Unit = Trimmed(Unit);
    const std::string_view Units = "KMGT";
    if (Unit.empty()) {
        return Value;
    }
    const char Letter = static_cast<char>(Unit[0] >= 'a' ? Unit[0] - 'a' + 'A' : Unit[0]);
    const std::size_t Power = Units.find(Letter);
    // The letter's place in KMGT gives the shift: "10M" has M at 1, so 10 << 20 = 10485760. Only
    // the first letter counts, and an unknown one leaves the number as it is.
    return Power == std::string_view::npos ? Value : Value << (10 * (Power + 1));
}

std::string Upper(std::string_view Text) {
    std::string Out;
    for (char Ch : Text) {
        Out += AsciiUpper(Ch);
    }
    return Out;
}

} // namespace

SbbsMainIni SbbsReadMainIni(std::string_view Text) {
    SbbsMainIni Ini;
    std::string Section;
    while (!Text.empty()) {
        const std::size_t End = Text.find('\n');
        const std::string_view Line = Trimmed(Text.substr(0, End));
        // A last line without a newline takes all that is left, which ends the loop.
        Text.remove_prefix(End == std::string_view::npos ? Text.size() : End + 1);
        if (Line.empty() || Line[0] == ';') {
            continue;
        }
        if (Line[0] == '[') {
            const std::size_t Close = Line.find(']');
            Section = Upper(Line.substr(1, Close - 1));
            continue;
        }
        const std::size_t Equals = Line.find('=');
        if (Equals == std::string_view::npos) {
            continue;
        }
        const std::string Key = Upper(Trimmed(Line.substr(0, Equals)));
        const std::string_view Value = Trimmed(Line.substr(Equals + 1));
        if (Section == "DIR" && Key == "DATA") {
            Ini.DataDir = std::string(Value);
        } else if (Section == "NEWUSER" && Key == "LEVEL") {
            Ini.NewUserLevel = static_cast<int>(NumberOf(Value));
        } else if (Section.size() == 8 && Section.starts_with("VALSET:") && Section[7] >= '0' &&
                   Section[7] <= '9') {
            std::optional<SbbsValSet>& Set =
                Ini.ValSets[static_cast<std::size_t>(Section[7] - '0')];
            // The set comes into being at its first key=value line, even one with a key not read
            // here; a bare [valset:3] heading leaves set 3 absent.
            if (!Set) {
                Set.emplace();
            }
            if (Key == "LEVEL") {
                Set->Level = static_cast<int>(NumberOf(Value));
            } else if (Key == "EXPIRE") {
                Set->ExpireDays = static_cast<int>(NumberOf(Value));
            } else if (Key.size() == 6 && Key.starts_with("FLAGS") && Key[5] >= '1' &&
                       Key[5] <= '4') {
                Set->Flags[static_cast<std::size_t>(Key[5] - '1')] =
                    static_cast<std::uint32_t>(NumberOf(Value));
            } else if (Key == "EXEMPTIONS") {
                Set->Exempt = static_cast<std::uint32_t>(NumberOf(Value));
            } else if (Key == "RESTRICTIONS") {
                Set->Rest = static_cast<std::uint32_t>(NumberOf(Value));
            } else if (Key == "CREDITS") {
                Set->Credits = BytesOf(Value);
            }
        }
    }
    return Ini;
}

std::string SbbsUserDir(const std::string& CtrlDir, const std::string& DataDir) {
    std::string Data = DataDir;
    if (!Data.starts_with('/') && !CtrlDir.empty()) {
        Data = CtrlDir + "/" + Data;
    }
    // With no directory at all the path stays relative; adding "/user/" to an empty string would
    // point at the root. From "/sbbs/ctrl/" and "../data/" comes "/sbbs/ctrl//../data//user/",
    // which normalizes to "/sbbs/data/user/".
    std::string Dir = PathLexicallyNormal(Data.empty() ? "user/" : Data + "/user/");
    if (Dir.empty() || Dir.back() != '/') {
        Dir += '/';
    }
    return Dir;
}
