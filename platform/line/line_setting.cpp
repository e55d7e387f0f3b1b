/*
 * Turns the text of a line setting into a LineSetting record, and a record's address back into
 * text. ReadLineSetting strips an optional uart: prefix, picks the kind by how the rest begins and
 * hands descriptors and addresses to their own readers. Those fill in the record they are given,
 * or return an error text when the syntax is wrong. Nothing is opened or looked up here.
 */
#include "platform/line/line_setting.h"

namespace {

constexpr std::string_view UartPrefix = "uart:";
constexpr std::string_view FdPrefix = "fd:";
constexpr std::string_view ConnectPrefix = "connect:";
constexpr std::string_view RawSuffix = ",raw";
// Far above any descriptor a BBS hands over, and far below an int's range.
constexpr long FdMax = 1000000;
constexpr long PortMax = 65535;

// Decimal digits only, at most Max; false otherwise.
bool ReadNumber(std::string_view Text, long Max, long& Number) {
    if (Text.empty()) {
        return false;
    }
    long Value = 0;
    for (char Ch : Text) {
        if (Ch < '0' || Ch > '9') {
            return false;
        }
        // The limit is checked after each digit, so Value never passes Max * 10 + 9 and a long run
        // of digits cannot overflow it. With Max 65535, the text 65536 gets to 6553 and fails on
        // its last digit.
        Value = Value * 10 + (Ch - '0');
        if (Value > Max) {
            return false;
        }
    }
    Number = Value;
    return true;
}

std::string ReadDescriptor(std::string_view Text, LineSetting& Setting) {
    const std::size_t Comma = Text.find(',');
    // Without a comma, npos makes substr take the whole text; 5,raw splits at 1 into 5 and ,raw.
    const std::string_view Number = Text.substr(0, Comma);
    long Fd = 0;
    if (!ReadNumber(Number, FdMax, Fd)) {
        return "fd: needs a descriptor number (fd:5)";
    }
    if (Comma != std::string_view::npos) {
        if (Text.substr(Comma) != RawSuffix) {
            return "after fd:K only ,raw may follow (fd:5,raw)";
        }
        Setting.Protocol = LineProtocol::Raw;
    }
    Setting.Kind = LineKind::Descriptor;
    Setting.Fd = static_cast<int>(Fd);
    return "";
}

std::string ReadAddress(std::string_view Text, LineSetting& Setting) {
    std::string_view Host;
    std::string_view Rest;
    if (Text.starts_with('[')) {
        const std::size_t Close = Text.find(']');
        if (Close == std::string_view::npos) {
            return "an IPv6 address in brackets needs its ] (connect:[::1]:2323)";
        }
        // For [::1]:2323 Close is 4, so Host becomes ::1 and Rest :2323.
        Host = Text.substr(1, Close - 1);
        Rest = Text.substr(Close + 1);
        if (!Rest.starts_with(':')) {
            return "no port after the address (connect:HOST:PORT)";
        }
        Rest.remove_prefix(1);
    } else {
        const std::size_t Colon = Text.rfind(':');
        if (Colon == std::string_view::npos) {
            return "no port after the host (connect:HOST:PORT)";
        }
        Host = Text.substr(0, Colon);
        Rest = Text.substr(Colon + 1);
        // The last colon splits off the port, so ::1:2323 leaves ::1 as the host; a colon still in
        // it means the split was ambiguous.
        if (Host.find(':') != std::string_view::npos) {
            return "an IPv6 address goes in brackets (connect:[::1]:2323)";
        }
    }
    if (Host.empty()) {
        return "no host before the port (connect:HOST:PORT)";
    }
    long Port = 0;
    if (!ReadNumber(Rest, PortMax, Port) || Port == 0) {
        return "the port must be a number from 1 to 65535";
    }
    Setting.Kind = LineKind::Connect;
    Setting.Host = std::string(Host);
    Setting.Port = static_cast<std::uint16_t>(Port);
    // A connection of the door's own has no telnet on it.
    Setting.Protocol = LineProtocol::Raw;
    return "";
}

} // namespace

LineSettingRead ReadLineSetting(std::string_view Text) {
    LineSettingRead Read;
    LineSetting& Setting = Read.Setting;
    if (Text.starts_with(UartPrefix)) {
        Setting.Uart = true;
        Text.remove_prefix(UartPrefix.size());
        if (Text.starts_with(UartPrefix)) {
            Read.Error = "uart: comes once";
            return Read;
        }
    }
    if (Text.empty()) {
        Setting.Kind = LineKind::None;
    } else if (Text == "stdio") {
        Setting.Kind = LineKind::Stdio;
    } else if (Text.starts_with(FdPrefix)) {
        Read.Error = ReadDescriptor(Text.substr(FdPrefix.size()), Setting);
    } else if (Text.starts_with(ConnectPrefix)) {
        Read.Error = ReadAddress(Text.substr(ConnectPrefix.size()), Setting);
    } else {
        // Text that matches no earlier form is taken as a path just as it stands, so this branch
        // must stay last.
        Setting.Kind = LineKind::Device;
        Setting.Path = std::string(Text);
    }
    return Read;
}

std::string LineAddressText(const LineSetting& Setting) {
    const std::string Port = std::to_string(Setting.Port);
    // ReadAddress stores an IPv6 host without its brackets; they go back on here, so ::1 and 2323
    // give [::1]:2323.
    if (Setting.Host.find(':') != std::string::npos) {
        return "[" + Setting.Host + "]:" + Port;
    }
    return Setting.Host + ":" + Port;
}
