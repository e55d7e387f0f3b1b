#include "platform/os/console.h"

#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <string>
#include <unistd.h>

#include "platform/os/console_locale.h"
#include "platform/os/cp437.h"
#include "platform/os/local_tty.h"

namespace {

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
    // Colours or door output reached the terminal: its attributes are put
    // back at the end, so the sysop's shell is not left in them.
    bool Attributes = false;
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
        Console.Utf8 = EnvironmentLocaleUtf8();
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

void Flush();

// The bytes below 128 go to the terminal as they are; in UTF-8 the upper
// half is translated, runs of plain bytes copied whole.
void PutBlock(const std::uint8_t* Bytes, std::size_t Size) {
    Start();
    if (Console.Fd < 0) {
        return;
    }
    if (!HasUpperHalf(Bytes, Size) || !ShowsUtf8()) {
        Console.Pending.append(reinterpret_cast<const char*>(Bytes), Size);
    } else {
        Cp437AppendUtf8(Bytes, Size, Console.Pending);
    }
    if (Console.Pending.size() >= ChunkSize) {
        Flush();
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
    Console.Attributes = true;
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

void Write(std::uint8_t Ch) {
    // Door output may change the terminal's colours.
    Console.ColourShown = false;
    Console.Attributes = true;
    PutBlock(&Ch, 1);
}

void WriteBlock(const std::uint8_t* Bytes, std::size_t Size) {
    if (Size == 0) {
        return;
    }
    Console.ColourShown = false;
    Console.Attributes = true;
    PutBlock(Bytes, Size);
}

bool Shown() {
    Start();
    return Console.Fd >= 0;
}

void Text(std::string_view Plain) {
    ShowChosenColour();
    PutText(Plain);
}

void TextLine(std::string_view Line) {
    Text(Line);
    PutText("\r\n");
}

void SetColour(int Foreground, int Background) {
    Console.Foreground = Foreground & 15;
    Console.Background = Background & 7;
    Console.ColourChosen = true;
    Console.ColourShown = false;
}

void Clear() {
    ShowChosenColour();
    PutText("\x1b[2J\x1b[H");
}

void Flush() {
    if (Console.Fd >= 0 && !Console.Pending.empty()) {
        WriteAll(Console.Pending.data(), Console.Pending.size());
    }
    Console.Pending.clear();
}

void Restore() {
    if (Console.Fd >= 0 && Console.Attributes) {
        PutText("\x1b[0m");
    }
    Flush();
}

void Detach() {
    // Never opened now; what is waiting was meant for the sysop alone.
    Console.Started = true;
    Console.Pending.clear();
    if (Console.Fd >= 0) {
        ::close(Console.Fd);
        Console.Fd = -1;
    }
}

} // namespace

constexpr ConsoleOpsTable ConsoleOpsLinux = {
    .Write = Write,
    .WriteBlock = WriteBlock,
    .Shown = Shown,
    .Text = Text,
    .TextLine = TextLine,
    .SetColour = SetColour,
    .Clear = Clear,
    .Flush = Flush,
    .Restore = Restore,
    .Detach = Detach,
};

constinit ConsoleOpsTable ConsoleOps = ConsoleOpsLinux;
