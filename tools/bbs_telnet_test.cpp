/*
 * Feeds byte strings to the telnet code and compares data, replies and UTF-8 output with literal
 * expectations. Input is given whole and also cut into pieces, because a read from a socket can
 * end anywhere inside a command or a doubled 255. Output strings are appended to, so a check after
 * several feeds sees everything produced so far.
 */
#include "tools/bbs_telnet.h"

#include <gtest/gtest.h>

#include "platform/os/cp437.h"

namespace {

// Built byte by byte so that a 0 stays inside the string; a literal turned into a std::string
// would end at it.
std::string Bytes(std::initializer_list<int> List) {
    std::string Out;
    for (int B : List) {
        Out += static_cast<char>(B);
    }
    return Out;
}

// Written out as numbers, so the expected bytes do not lean on the constants of the code being
// tested.
constexpr int Iac = 255, Will = 251, Wont = 252, Do = 253, Dont = 254, Sb = 250, Se = 240;

void Feed(BbsTelnet& T, const std::string& In, std::string& Data, std::string& Reply) {
    BbsTelnetInput(T, reinterpret_cast<const std::uint8_t*>(In.data()), In.size(), Data, Reply);
}

TEST(BbsTelnet, TheBoardAnswersWhatTheClientOffers) {
    struct Case {
        const char* What;
        std::string In, Data, Reply;
    };
    // The "a\xff" literal is split before "bc" because b and c are hex digits and would join the
    // escape.
    const Case Cases[] = {
        {"terminal type: asked for", Bytes({Iac, Will, 24}), "", Bytes({Iac, Sb, 24, 1, Iac, Se})},
        {"window size: taken", Bytes({Iac, Will, 31}), "", Bytes({Iac, Do, 31})},
        {"binary: already asked for", Bytes({Iac, Will, 0}), "", ""},
        {"linemode: refused", Bytes({Iac, Will, 34}), "", Bytes({Iac, Dont, 34})},
        {"the board's echo and go-ahead: agreed", Bytes({Iac, Do, 1, Iac, Do, 3, Iac, Do, 0}), "",
         ""},
        {"an option the board does not do", Bytes({Iac, Do, 24}), "", Bytes({Iac, Wont, 24})},
        {"refusals need no answer", Bytes({Iac, Wont, 1, Iac, Dont, 3}), "", ""},
        {"data around commands", "a" + Bytes({Iac, Iac}) + "b" + Bytes({Iac, 241}) + "c",
         "a\xff"
         "bc",
         ""},
        {"CR NUL and CR LF are CR", "x\r" + Bytes({0}) + "y\r\nz", "x\ry\rz", ""},
    };
    for (const Case& K : Cases) {
        SCOPED_TRACE(K.What);
        BbsTelnet T;
        std::string Data, Reply;
        Feed(T, K.In, Data, Reply);
        EXPECT_EQ(Data, K.Data);
        EXPECT_EQ(Reply, K.Reply);
        // Byte by byte, the same.
        BbsTelnet One;
        std::string Data1, Reply1;
        // One byte per call puts a block border at each place inside a command, so the result is
        // right only if the state survives between calls.
        for (char Ch : K.In) {
            Feed(One, std::string(1, Ch), Data1, Reply1);
        }
        EXPECT_EQ(Data1, K.Data);
        EXPECT_EQ(Reply1, K.Reply);
    }
}

TEST(BbsTelnet, TheTerminalTypeAndWindowSizeAreRead) {
    BbsTelnet T;
    std::string Data, Reply;
    Feed(T, Bytes({Iac, Will, 24}), Data, Reply);
    // Asked once, however often the client offers.
    Feed(T, Bytes({Iac, Will, 24}), Data, Reply);
    // Reply has gathered the answers to both offers, yet holds a single request.
    EXPECT_EQ(Reply, Bytes({Iac, Sb, 24, 1, Iac, Se}));
    // The "hi" straight after IAC SE shows that reading returns to data when the subnegotiation
    // closes.
    Feed(T, Bytes({Iac, Sb, 24, 0}) + "XTERM-256COLOR" + Bytes({Iac, Se}) + "hi", Data, Reply);
    Feed(T, Bytes({Iac, Sb, 31, 0, 132, 0, 43, Iac, Se}), Data, Reply);
    EXPECT_EQ(T.TerminalType, "XTERM-256COLOR");
    EXPECT_EQ(T.Columns, 132);
    EXPECT_EQ(T.Rows, 43);
    EXPECT_EQ(Data, "hi");
    EXPECT_EQ(BbsTelnetGreeting(),
              Bytes({Iac, Will, 1, Iac, Will, 3, Iac, Will, 0, Iac, Do, 0, Iac, Do, 24}));
}

TEST(BbsTelnet, WhichScreensTakeUtf8) {
    struct Case {
        BbsCharset Charset;
        const char* Type;
        bool Utf8;
    };
    // The last two rows set the charset against the terminal type, and the charset wins. SYNCTERM
    // ends in "term" but begins with no listed name, so it stays with code page 437.
    const Case Cases[] = {
        {BbsCharset::Auto, "XTERM-256COLOR", true}, {BbsCharset::Auto, "xterm", true},
        {BbsCharset::Auto, "SCREEN", true},         {BbsCharset::Auto, "tmux-256color", true},
        {BbsCharset::Auto, "LINUX", true},          {BbsCharset::Auto, "ANSI-UTF8", true},
        {BbsCharset::Auto, "ANSI", false},          {BbsCharset::Auto, "SYNCTERM", false},
        {BbsCharset::Auto, "ansi-bbs", false},      {BbsCharset::Auto, "", false},
        {BbsCharset::Utf8, "ANSI", true},           {BbsCharset::Cp437, "XTERM", false},
    };
    for (const Case& K : Cases) {
        EXPECT_EQ(BbsWantsUtf8(K.Charset, K.Type), K.Utf8) << K.Type;
    }
}

TEST(BbsTelnet, TheDoorsCodePage437ReachesAUtf8ScreenAsUtf8) {
    // The door doubles 255 (a non-breaking space in code page 437) on its
    // telnet line; a pair split across two reads is still one character.
    const std::string Door = "\x1b[1m\xb0\xc4 " + Bytes({Iac, Iac}) + "x";
    // Both ends are included, so either block may be empty. At Cut 8 the border falls between the
    // two 255s: the first call holds one in Pending and the second call completes the pair.
    for (std::size_t Cut = 0; Cut <= Door.size(); ++Cut) {
        std::string Pending, Out;
        BbsDoorToUtf8(Pending, reinterpret_cast<const std::uint8_t*>(Door.data()), Cut, Out);
        BbsDoorToUtf8(Pending, reinterpret_cast<const std::uint8_t*>(Door.data()) + Cut,
                      Door.size() - Cut, Out);
        // One \xff is expected for the doubled pair, wherever the cut fell.
        EXPECT_EQ(Out, Cp437ToUtf8("\x1b[1m\xb0\xc4 \xffx")) << Cut;
        // The stream ends in "x", so no 255 may still be held back.
        EXPECT_TRUE(Pending.empty());
    }
    EXPECT_EQ(BbsTelnetEscape("a\xff"), "a\xff\xff");
}

} // namespace
