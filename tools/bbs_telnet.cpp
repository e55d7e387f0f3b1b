/*
 * Separates a caller's telnet stream into his data and the replies his client is owed, and
 * prepares text for the way out. The greeting makes the offers; the input reader then walks the
 * bytes through a state machine kept in BbsTelnet, answering options and storing the terminal type
 * and window size as they complete. That terminal type later decides whether door output is turned
 * into UTF-8. Nothing is sent from here: callers must send the replies themselves.
 */
#include "tools/bbs_telnet.h"

#include <algorithm>
#include <array>

#include "platform/line/fossil_telnet.h"
#include "platform/os/cp437.h"

namespace {

// The byte after the option in a terminal-type subnegotiation: IS leads the client's answer, SEND
// is the board's question.
constexpr std::uint8_t SubIs = 0;
constexpr std::uint8_t SubSend = 1;

void Command(std::string& To, std::uint8_t Verb, std::uint8_t Option) {
    To += static_cast<char>(TelnetIac);
    To += static_cast<char>(Verb);
    To += static_cast<char>(Option);
}

void AskTerminalType(BbsTelnet& T, std::string& Reply) {
    if (T.AskedTerminalType) {
        return;
    }
    // Set for the rest of the call, so a client that repeats its WILL is not asked again.
    T.AskedTerminalType = true;
    Reply += std::string{static_cast<char>(TelnetIac),
                         static_cast<char>(TelnetSb),
                         static_cast<char>(BbsTelnetTerminalType),
                         static_cast<char>(SubSend),
                         static_cast<char>(TelnetIac),
                         static_cast<char>(TelnetSe)};
}

// The board's answer to the client's WILL, WONT, DO or DONT Option. The
// board has offered WILL ECHO, WILL SUPPRESS-GO-AHEAD, WILL BINARY, DO
// BINARY and DO TTYPE: a client's agreement to those needs no answer.
void Negotiate(BbsTelnet& T, std::uint8_t Verb, std::uint8_t Option, std::string& Reply) {
    switch (Verb) {
    case TelnetWill:
        // WILL only says that the client can name its terminal; the name itself comes after a
        // SEND.
        if (Option == BbsTelnetTerminalType) {
            AskTerminalType(T, Reply);
        } else if (Option == BbsTelnetWindowSize) {
            // The greeting does not ask for the window size, so the client needs this DO before it
            // reports one.
            Command(Reply, TelnetDo, Option);
        } else if (Option != BbsTelnetBinary) {
            Command(Reply, TelnetDont, Option);
        }
        break;
    case TelnetDo:
        // These were offered in the greeting. Answering an agreement with another WILL could keep
        // both sides replying without end.
        if (Option != BbsTelnetEcho && Option != BbsTelnetSuppressGoAhead &&
            Option != BbsTelnetBinary) {
            Command(Reply, TelnetWont, Option);
        }
        break;
    default:
        // WONT and DONT: the option stays off, which needs no answer.
        break;
    }
}

// Called once IAC SE has closed T.Sub, whose first byte is the option. Contents of neither form
// are dropped and the earlier values stay.
void Subnegotiation(BbsTelnet& T) {
    const std::string& S = T.Sub;
    if (S.size() >= 2 && static_cast<std::uint8_t>(S[0]) == BbsTelnetTerminalType &&
        static_cast<std::uint8_t>(S[1]) == SubIs) {
        // Kept to 40 characters; an answer with no name after IS gives an empty type.
        T.TerminalType = S.substr(2, 40);
    } else if (S.size() == 5 && static_cast<std::uint8_t>(S[0]) == BbsTelnetWindowSize) {
        auto Byte = [&](std::size_t I) { return static_cast<std::uint8_t>(S[I]); };
        // High byte first: 0 and 132 give 0 << 8 | 132 = 132. A doubled 255 is already single
        // here, so the size check of five holds for it too.
        T.Columns = Byte(1) << 8 | Byte(2);
        T.Rows = Byte(3) << 8 | Byte(4);
    }
}

std::string Lower(std::string_view Text) {
    std::string Out(Text);
    std::transform(Out.begin(), Out.end(), Out.begin(),
                   [](char C) { return C >= 'A' && C <= 'Z' ? static_cast<char>(C + 32) : C; });
    return Out;
}

} // namespace

// Goes with Negotiate, which stays silent on agreement to these offers; change the two together.
std::string BbsTelnetGreeting() {
    std::string Out;
    Command(Out, TelnetWill, BbsTelnetEcho);
    Command(Out, TelnetWill, BbsTelnetSuppressGoAhead);
    Command(Out, TelnetWill, BbsTelnetBinary);
    Command(Out, TelnetDo, BbsTelnetBinary);
    Command(Out, TelnetDo, BbsTelnetTerminalType);
    return Out;
}

void BbsTelnetInput(BbsTelnet& T, const std::uint8_t* In, std::size_t Size, std::string& Data,
                    std::string& Reply) {
    using At = BbsTelnet::At;
    for (std::size_t I = 0; I < Size; ++I) {
        const std::uint8_t Ch = In[I];
        switch (T.State) {
        case At::Cr:
            T.State = At::Data;
            // NUL or LF is the second half of the line end and is dropped. Any other byte falls
            // through as ordinary input, since it may itself be an IAC.
            if (Ch == 0 || Ch == '\n') {
                break;
            }
            [[fallthrough]];
        case At::Data:
            if (Ch == TelnetIac) {
                T.State = At::Iac;
            } else {
                Data += static_cast<char>(Ch);
                // The CR is already in Data, so Enter takes effect without waiting for the byte
                // after it.
                if (Ch == '\r') {
                    T.State = At::Cr;
                }
            }
            break;
        case At::Iac:
            if (Ch == TelnetIac) {
                Data += static_cast<char>(Ch);
                T.State = At::Data;
            } else if (Ch >= TelnetWill) {
                // With 255 handled above, what is left from WILL up is the four verbs, 251 to 254,
                // each followed by an option byte.
                T.Verb = Ch;
                T.State = At::Option;
            } else if (Ch == TelnetSb) {
                T.Sub.clear();
                T.State = At::Sub;
            } else {
                // A two-byte command such as 241 has no option and ends here.
                T.State = At::Data;
            }
            break;
        case At::Option:
            Negotiate(T, T.Verb, Ch, Reply);
            T.State = At::Data;
            break;
        case At::Sub:
            if (Ch == TelnetIac) {
                T.State = At::SubIac;
            } else if (T.Sub.size() < 64) {
                // Beyond 64 bytes the rest is thrown away, but reading goes on to IAC SE so that
                // it cannot turn up as typed keys.
                T.Sub += static_cast<char>(Ch);
            }
            break;
        case At::SubIac:
            if (Ch == TelnetSe) {
                Subnegotiation(T);
                T.State = At::Data;
            } else {
                if (Ch == TelnetIac && T.Sub.size() < 64) {
                    T.Sub += static_cast<char>(Ch);
                }
                T.State = At::Sub;
            }
            break;
        }
    }
}

bool BbsWantsUtf8(BbsCharset Charset, std::string_view TerminalType) {
    // A fixed setting wins; the terminal type counts only under Auto.
    if (Charset != BbsCharset::Auto) {
        return Charset == BbsCharset::Utf8;
    }
    const std::string Type = Lower(TerminalType);
    if (Type.find("utf-8") != std::string::npos || Type.find("utf8") != std::string::npos) {
        return true;
    }
    // The terminal emulators of a Linux or macOS desktop show UTF-8; a BBS
    // terminal (ANSI, SyncTERM, NetRunner, ...) or an unknown one gets the
    // door's code page 437 as it stands.
    static constexpr std::array<std::string_view, 11> Unix = {
        "xterm", "screen",    "tmux",  "rxvt", "linux",  "konsole",
        "gnome", "alacritty", "kitty", "foot", "wezterm"};
    // Matched at the start only: "xterm-256color" fits, while "syncterm" and an empty type do not.
    return std::any_of(Unix.begin(), Unix.end(),
                       [&](std::string_view Prefix) { return Type.starts_with(Prefix); });
}

void BbsDoorToUtf8(std::string& Pending, const std::uint8_t* In, std::size_t Size,
                   std::string& Out) {
    std::string Plain;
    Plain.reserve(Size);
    for (std::size_t I = 0; I < Size; ++I) {
        // A 255 is waiting, perhaps from the last block. It yields one 255 now; if this byte is
        // its twin it is skipped, otherwise it is handled as usual.
        if (!Pending.empty()) {
            Pending.clear();
            // The door sends no commands: a 255 is doubled data.
            Plain += static_cast<char>(TelnetIac);
            if (In[I] == TelnetIac) {
                continue;
            }
        }
        if (In[I] == TelnetIac) {
            Pending = std::string(1, static_cast<char>(TelnetIac));
        } else {
            Plain += static_cast<char>(In[I]);
        }
    }
    // Converted only after the pairs are undone, or a doubled 255 would show as two characters.
    // UTF-8 never contains the byte 255, so the result needs no escaping.
    Cp437AppendUtf8(reinterpret_cast<const std::uint8_t*>(Plain.data()), Plain.size(), Out);
}

// For data only: a telnet command passed through here would have its IAC doubled and arrive as
// text.
std::string BbsTelnetEscape(std::string_view Data) {
    std::string Out;
    TelnetAppendOutputBlock(reinterpret_cast<const std::uint8_t*>(Data.data()), Data.size(), Out);
    return Out;
}
