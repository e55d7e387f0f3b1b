#include "platform/console.h"

#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <string>
#include <unistd.h>

#include "platform/console_locale.h"
#include "platform/local_tty.h"

namespace {

// Code page 437 characters 128..255 in UTF-8, for a terminal that shows UTF-8.
constexpr const char* Cp437Upper[128] = {
    "\xc3\x87",     "\xc3\xbc",     "\xc3\xa9",     "\xc3\xa2",     "\xc3\xa4",     "\xc3\xa0",
    "\xc3\xa5",     "\xc3\xa7",     "\xc3\xaa",     "\xc3\xab",     "\xc3\xa8",     "\xc3\xaf",
    "\xc3\xae",     "\xc3\xac",     "\xc3\x84",     "\xc3\x85",     "\xc3\x89",     "\xc3\xa6",
    "\xc3\x86",     "\xc3\xb4",     "\xc3\xb6",     "\xc3\xb2",     "\xc3\xbb",     "\xc3\xb9",
    "\xc3\xbf",     "\xc3\x96",     "\xc3\x9c",     "\xc2\xa2",     "\xc2\xa3",     "\xc2\xa5",
    "\xe2\x82\xa7", "\xc6\x92",     "\xc3\xa1",     "\xc3\xad",     "\xc3\xb3",     "\xc3\xba",
    "\xc3\xb1",     "\xc3\x91",     "\xc2\xaa",     "\xc2\xba",     "\xc2\xbf",     "\xe2\x8c\x90",
    "\xc2\xac",     "\xc2\xbd",     "\xc2\xbc",     "\xc2\xa1",     "\xc2\xab",     "\xc2\xbb",
    "\xe2\x96\x91", "\xe2\x96\x92", "\xe2\x96\x93", "\xe2\x94\x82", "\xe2\x94\xa4", "\xe2\x95\xa1",
    "\xe2\x95\xa2", "\xe2\x95\x96", "\xe2\x95\x95", "\xe2\x95\xa3", "\xe2\x95\x91", "\xe2\x95\x97",
    "\xe2\x95\x9d", "\xe2\x95\x9c", "\xe2\x95\x9b", "\xe2\x94\x90", "\xe2\x94\x94", "\xe2\x94\xb4",
    "\xe2\x94\xac", "\xe2\x94\x9c", "\xe2\x94\x80", "\xe2\x94\xbc", "\xe2\x95\x9e", "\xe2\x95\x9f",
    "\xe2\x95\x9a", "\xe2\x95\x94", "\xe2\x95\xa9", "\xe2\x95\xa6", "\xe2\x95\xa0", "\xe2\x95\x90",
    "\xe2\x95\xac", "\xe2\x95\xa7", "\xe2\x95\xa8", "\xe2\x95\xa4", "\xe2\x95\xa5", "\xe2\x95\x99",
    "\xe2\x95\x98", "\xe2\x95\x92", "\xe2\x95\x93", "\xe2\x95\xab", "\xe2\x95\xaa", "\xe2\x94\x98",
    "\xe2\x94\x8c", "\xe2\x96\x88", "\xe2\x96\x84", "\xe2\x96\x8c", "\xe2\x96\x90", "\xe2\x96\x80",
    "\xce\xb1",     "\xc3\x9f",     "\xce\x93",     "\xcf\x80",     "\xce\xa3",     "\xcf\x83",
    "\xc2\xb5",     "\xcf\x84",     "\xce\xa6",     "\xce\x98",     "\xce\xa9",     "\xce\xb4",
    "\xe2\x88\x9e", "\xcf\x86",     "\xce\xb5",     "\xe2\x88\xa9", "\xe2\x89\xa1", "\xc2\xb1",
    "\xe2\x89\xa5", "\xe2\x89\xa4", "\xe2\x8c\xa0", "\xe2\x8c\xa1", "\xc3\xb7",     "\xe2\x89\x88",
    "\xc2\xb0",     "\xe2\x88\x99", "\xc2\xb7",     "\xe2\x88\x9a", "\xe2\x81\xbf", "\xc2\xb2",
    "\xe2\x96\xa0", "\xc2\xa0",
};

// PC colour numbers to ANSI colour numbers.
constexpr int AnsiOfPc[8] = {0, 4, 2, 6, 1, 5, 3, 7};

constexpr std::size_t ChunkSize = 4096;

struct ConsoleState {
    bool Started = false;
    int Fd = -1; // -1: no local screen
    bool CodesetKnown = false;
    bool Utf8 = false;
    std::string Pending;
    bool ColourChosen = false; // SetConsoleColour has been called
    bool ColourShown = false;  // the terminal shows the chosen colour
    int Foreground = 7;
    int Background = 0;
};

ConsoleState Console;

// The screen shows the bytes as the caller's terminal gets them: an LF
// alone only moves down, and a CR LF gains no second CR.
void NoOutputProcessing(termios& Settings) {
    Settings.c_oflag &= ~static_cast<tcflag_t>(OPOST);
}

void Start() {
    if (Console.Started) {
        return;
    }
    Console.Started = true;
    Console.Fd = ::open("/dev/tty", O_WRONLY | O_NOCTTY | O_CLOEXEC);
    LocalTtyChange(Console.Fd, NoOutputProcessing);
}

// Whether the terminal shows UTF-8 is worked out only when the first byte of
// the upper half is shown: most runs never need to know.
bool ShowsUtf8() {
    if (!Console.CodesetKnown) {
        Console.CodesetKnown = true;
        Console.Utf8 =
            ConsoleLocaleUtf8(std::getenv("LC_ALL"), std::getenv("LC_CTYPE"), std::getenv("LANG"));
    }
    return Console.Utf8;
}

bool HasUpperHalf(const std::uint8_t* Bytes, std::size_t Size) {
    for (std::size_t I = 0; I < Size; ++I) {
        if (Bytes[I] >= 128) {
            return true;
        }
    }
    return false;
}

void WriteAll(const char* Data, std::size_t Size) {
    while (Size > 0) {
        ssize_t Put = ::write(Console.Fd, Data, Size);
        if (Put < 0 && errno == EINTR) {
            continue;
        }
        if (Put <= 0) {
            // A local screen that went away is no reason to stop the call.
            ::close(Console.Fd);
            Console.Fd = -1;
            return;
        }
        Data += Put;
        Size -= static_cast<std::size_t>(Put);
    }
}

// The bytes below 128 go to the terminal as they are; in UTF-8 the upper
// half is translated, runs of plain bytes copied whole.
void PutBlock(const std::uint8_t* Bytes, std::size_t Size) {
    Start();
    if (Console.Fd < 0) {
        return;
    }
    const char* Text = reinterpret_cast<const char*>(Bytes);
    if (!HasUpperHalf(Bytes, Size) || !ShowsUtf8()) {
        Console.Pending.append(Text, Size);
    } else {
        std::size_t Plain = 0;
        for (std::size_t I = 0; I < Size; ++I) {
            if (Bytes[I] >= 128) {
                Console.Pending.append(Text + Plain, I - Plain);
                Console.Pending += Cp437Upper[Bytes[I] - 128];
                Plain = I + 1;
            }
        }
        Console.Pending.append(Text + Plain, Size - Plain);
    }
    if (Console.Pending.size() >= ChunkSize) {
        ConsoleFlush();
    }
}

void PutText(std::string_view Text) {
    PutBlock(reinterpret_cast<const std::uint8_t*>(Text.data()), Text.size());
}

void ShowChosenColour() {
    if (!Console.ColourChosen || Console.ColourShown) {
        return;
    }
    Console.ColourShown = true;
    std::string Sgr = "\x1b[0;";
    if (Console.Foreground >= 8) {
        Sgr += "1;";
    }
    Sgr += std::to_string(30 + AnsiOfPc[Console.Foreground & 7]);
    Sgr += ';';
    Sgr += std::to_string(40 + AnsiOfPc[Console.Background & 7]);
    Sgr += 'm';
    PutText(Sgr);
}

} // namespace

void LocalConsoleWrite(std::uint8_t Ch) {
    // Door output may change the terminal's colours.
    Console.ColourShown = false;
    PutBlock(&Ch, 1);
}

void LocalConsoleWriteBlock(const std::uint8_t* Bytes, std::size_t Size) {
    if (Size == 0) {
        return;
    }
    Console.ColourShown = false;
    PutBlock(Bytes, Size);
}

bool LocalConsoleShown() {
    Start();
    return Console.Fd >= 0;
}

void ConsoleWrite(std::string_view Text) {
    ShowChosenColour();
    PutText(Text);
}

void ConsoleWriteLine(std::string_view Text) {
    ConsoleWrite(Text);
    PutText("\r\n");
}

void SetConsoleColour(int Foreground, int Background) {
    Console.Foreground = Foreground & 15;
    Console.Background = Background & 7;
    Console.ColourChosen = true;
    Console.ColourShown = false;
}

void ClearConsole() {
    ShowChosenColour();
    PutText("\x1b[2J\x1b[H");
}

void ConsoleFlush() {
    if (Console.Fd >= 0 && !Console.Pending.empty()) {
        WriteAll(Console.Pending.data(), Console.Pending.size());
    }
    Console.Pending.clear();
}

void ConsoleRestore() {
    ConsoleFlush();
}

void ConsoleDetach() {
    // Never opened now; what is waiting was meant for the sysop alone.
    Console.Started = true;
    Console.Pending.clear();
    if (Console.Fd >= 0) {
        ::close(Console.Fd);
        Console.Fd = -1;
    }
}
