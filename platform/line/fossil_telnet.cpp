#include "platform/line/fossil_telnet.h"

#include <cstring>

namespace {

enum : std::uint8_t {
    InData = 0,
    AfterCr,  // a CR was passed on: a NUL or LF right after it goes
    AfterIac, // an IAC: the command byte comes next
    InOption, // WILL/WONT/DO/DONT: the option byte comes next
    InSub,    // inside SB ... IAC SE
    InSubAfterIac,
};

constexpr std::uint8_t Cr = 13;
constexpr std::uint8_t Lf = 10;

} // namespace

std::size_t TelnetFilterInput(TelnetFilter& Filter, const std::uint8_t* In, std::size_t Size,
                              std::uint8_t* Out) {
    std::size_t Stored = 0;
    std::uint8_t State = Filter.State;
    for (std::size_t I = 0; I < Size; ++I) {
        const std::uint8_t Ch = In[I];
        switch (State) {
        case AfterCr:
            State = InData;
            if (Ch == 0 || Ch == Lf) {
                break;
            }
            [[fallthrough]];
        case InData:
            if (Ch == TelnetIac) {
                State = AfterIac;
            } else {
                Out[Stored++] = Ch;
                if (Ch == Cr) {
                    State = AfterCr;
                }
            }
            break;
        case AfterIac:
            if (Ch == TelnetIac) {
                Out[Stored++] = Ch;
                State = InData;
            } else if (Ch >= TelnetWill) {
                State = InOption;
            } else if (Ch == TelnetSb) {
                State = InSub;
            } else {
                // NOP, GA, AYT, a stray SE ...: two bytes, nothing for the caller.
                State = InData;
            }
            break;
        case InOption:
            State = InData;
            break;
        case InSub:
            if (Ch == TelnetIac) {
                State = InSubAfterIac;
            }
            break;
        case InSubAfterIac:
            if (Ch == TelnetSe) {
                State = InData;
            } else if (Ch == TelnetIac) {
                State = InSub; // a doubled 255 inside the subnegotiation
            } else {
                // A command inside an unfinished subnegotiation ends it: a
                // peer that never sends SE must not swallow the caller's input.
                State = AfterIac;
                --I;
            }
            break;
        default:
            State = InData;
            break;
        }
    }
    Filter.State = State;
    return Stored;
}

bool TelnetNeedsDoubling(const std::uint8_t* Bytes, std::size_t Size) {
    return std::memchr(Bytes, TelnetIac, Size) != nullptr;
}

void TelnetAppendOutputBlock(const std::uint8_t* Bytes, std::size_t Size, std::string& Out) {
    const char* Text = reinterpret_cast<const char*>(Bytes);
    std::size_t Plain = 0;
    for (std::size_t I = 0; I < Size; ++I) {
        if (Bytes[I] == TelnetIac) {
            // The run up to and including the 255, then the 255 once more.
            Out.append(Text + Plain, I + 1 - Plain);
            Out += static_cast<char>(TelnetIac);
            Plain = I + 1;
        }
    }
    Out.append(Text + Plain, Size - Plain);
}
