/*
 * Runs two tables of texts through ReadLineSetting, one of settings it must accept and one of
 * settings it must refuse. An accepted text has its fields compared one by one, and a connection
 * is also written back through LineAddressText. A refused text has its whole message compared, so
 * rewording an error in the reader means changing it here too.
 */
#include "platform/line/line_setting.h"

#include <gtest/gtest.h>

namespace {

// Fields that a kind does not use are expected at their defaults: Fd -1, Port 0, empty strings.
// Connect rows expect Raw although their text never says so. An empty setting, with or without
// uart: in front, is no error but kind None.
TEST(LineSetting, ReadsEachKindOfLine) {
    using enum LineKind;
    using enum LineProtocol;
    struct Case {
        const char* Text;
        LineKind Kind;
        bool Uart;
        const char* Path;
        int Fd;
        const char* Host;
        std::uint16_t Port;
        LineProtocol Protocol;
        const char* Address; // LineAddressText, for a connection
    };
    // Ports 1 and 65535 are the two ends of the range. 0023 is read as decimal 23, not octal 19,
    // and comes back without its zeros, so the address need not match the text typed. Brackets
    // leave Host and return in Address, while the zone %lo stays in both.
    const Case Cases[] = {
        {"/dev/ttyS0", Device, false, "/dev/ttyS0", -1, "", 0, TelnetOnTcp, ""},
        {"stdio", Stdio, false, "", -1, "", 0, TelnetOnTcp, ""},
        // Only the exact word: anything else is a path the open will judge.
        {"stdio,raw", Device, false, "stdio,raw", -1, "", 0, TelnetOnTcp, ""},
        {"", None, false, "", -1, "", 0, TelnetOnTcp, ""},
        {"fd:5", Descriptor, false, "", 5, "", 0, TelnetOnTcp, ""},
        {"fd:0", Descriptor, false, "", 0, "", 0, TelnetOnTcp, ""},
        {"fd:5,raw", Descriptor, false, "", 5, "", 0, Raw, ""},
        {"connect:127.0.0.1:2323", Connect, false, "", -1, "127.0.0.1", 2323, Raw,
         "127.0.0.1:2323"},
        {"connect:[::1]:23", Connect, false, "", -1, "::1", 23, Raw, "[::1]:23"},
        {"connect:[fe80::1%lo]:65535", Connect, false, "", -1, "fe80::1%lo", 65535, Raw,
         "[fe80::1%lo]:65535"},
        {"connect:bbs.example.net:1", Connect, false, "", -1, "bbs.example.net", 1, Raw,
         "bbs.example.net:1"},
        {"connect:localhost:0023", Connect, false, "", -1, "localhost", 23, Raw, "localhost:23"},
        {"uart:/dev/pts/3", Device, true, "/dev/pts/3", -1, "", 0, TelnetOnTcp, ""},
        {"uart:fd:5,raw", Descriptor, true, "", 5, "", 0, Raw, ""},
        {"uart:connect:10.0.0.2:2323", Connect, true, "", -1, "10.0.0.2", 2323, Raw,
         "10.0.0.2:2323"},
        {"uart:", None, true, "", -1, "", 0, TelnetOnTcp, ""},
    };
    for (const Case& C : Cases) {
        SCOPED_TRACE(C.Text);
        const LineSettingRead Read = ReadLineSetting(C.Text);
        // A refused text ends the whole test here, since its fields would mean nothing; the checks
        // below carry on after a mismatch.
        ASSERT_EQ(Read.Error, "");
        const LineSetting& S = Read.Setting;
        EXPECT_EQ(S.Kind, C.Kind);
        EXPECT_EQ(S.Uart, C.Uart);
        EXPECT_EQ(S.Path, C.Path);
        EXPECT_EQ(S.Fd, C.Fd);
        EXPECT_EQ(S.Host, C.Host);
        EXPECT_EQ(S.Port, C.Port);
        EXPECT_EQ(S.Protocol, C.Protocol);
        if (C.Kind == Connect) {
            EXPECT_EQ(LineAddressText(S), C.Address);
        }
    }
}

TEST(LineSetting, RejectsMalformedSettingsSayingWhy) {
    struct Case {
        const char* Text;
        const char* Error;
    };
    const std::string BadPort = "the port must be a number from 1 to 65535";
    const std::string NoPort = "no port after the host (connect:HOST:PORT)";
    const std::string NoFd = "fd: needs a descriptor number (fd:5)";
    const std::string BadSuffix = "after fd:K only ,raw may follow (fd:5,raw)";
    // Which message comes depends on where the reading stops. "fd:5 " has no comma, so the number
    // is at fault, while "fd:5," has a good number and a bad suffix. 65536 would become 0 in the
    // 16-bit Port, and the twenty nines exceed even 64 bits, so neither may wrap into range. In
    // connect:::1:23 the colons of the address cannot be told from the one before the port, hence
    // the brackets.
    const Case Cases[] = {
        {"connect:127.0.0.1", NoPort.c_str()},
        {"connect:", NoPort.c_str()},
        {"connect:bbs.example.net:", BadPort.c_str()},
        {"connect:127.0.0.1:0", BadPort.c_str()},
        {"connect:127.0.0.1:65536", BadPort.c_str()},
        {"connect:127.0.0.1:99999999999999999999", BadPort.c_str()},
        {"connect:127.0.0.1:23a", BadPort.c_str()},
        {"connect:127.0.0.1:-1", BadPort.c_str()},
        {"connect:127.0.0.1:telnet", BadPort.c_str()},
        // A connection of the door's own is raw already.
        {"connect:127.0.0.1:23,raw", BadPort.c_str()},
        {"connect::23", "no host before the port (connect:HOST:PORT)"},
        {"connect:[]:23", "no host before the port (connect:HOST:PORT)"},
        {"connect:::1:23", "an IPv6 address goes in brackets (connect:[::1]:2323)"},
        {"connect:[::1:23", "an IPv6 address in brackets needs its ] (connect:[::1]:2323)"},
        {"connect:[::1]", "no port after the address (connect:HOST:PORT)"},
        {"connect:[::1]23", "no port after the address (connect:HOST:PORT)"},
        {"connect:[::1]:", BadPort.c_str()},
        {"fd:", NoFd.c_str()},
        {"fd:x", NoFd.c_str()},
        {"fd:-1", NoFd.c_str()},
        {"fd:1000001", NoFd.c_str()},
        {"fd:,raw", NoFd.c_str()},
        {"fd:5,", BadSuffix.c_str()},
        {"fd:5,RAW", BadSuffix.c_str()},
        {"fd:5,telnet", BadSuffix.c_str()},
        {"fd:5,raw,raw", BadSuffix.c_str()},
        {"fd:5 ", NoFd.c_str()},
        {"uart:uart:fd:5", "uart: comes once"},
        {"uart:fd:5,x", BadSuffix.c_str()},
    };
    for (const Case& C : Cases) {
        SCOPED_TRACE(C.Text);
        // Error is a std::string, so this compares the characters, not the pointers.
        EXPECT_EQ(ReadLineSetting(C.Text).Error, C.Error);
    }
}

} // namespace
