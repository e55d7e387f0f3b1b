#include "term/door_output.h"

#include <algorithm>
#include <array>

#include "platform/os/console.h"
#include "serial/port.h"

namespace {

// Pipe colours 1..15: the PC text colours, each resetting the attributes and
// forcing a black background.
constexpr std::array<std::string_view, 16> PipeColourTable = {
    "",
    "\x1b[0;34;40m",
    "\x1b[0;32;40m",
    "\x1b[0;36;40m",
    "\x1b[0;31;40m",
    "\x1b[0;35;40m",
    "\x1b[0;33;40m",
    "\x1b[0;37;40m",
    "\x1b[1;30;40m",
    "\x1b[1;34;40m",
    "\x1b[1;32;40m",
    "\x1b[1;36;40m",
    "\x1b[1;31;40m",
    "\x1b[1;35;40m",
    "\x1b[1;33;40m",
    "\x1b[1;37;40m",
};

// A long text goes out in runs of this size, so that the caller's line is
// kept busy while the local screen is still drawing the rest. With no local
// screen the whole text goes to the line at once: fewer, larger writes are
// what a socket carries fastest.
constexpr std::size_t DoorWriteRun = 4096;

bool IsDigit(char Ch) {
    return Ch >= '0' && Ch <= '9';
}

} // namespace

void DoorWrite(const DoorLine& Line, std::string_view Text) {
    // Whole runs at once, each to the sysop's screen first and then to the
    // line: each side receives the bytes one at a time would have given it,
    // in the same order, and no byte reaches the line before the sysop's
    // screen has it.
    const auto* Bytes = reinterpret_cast<const std::uint8_t*>(Text.data());
    const std::size_t Run = LocalConsoleShown() ? DoorWriteRun : Text.size();
    for (std::size_t At = 0; At < Text.size(); At += Run) {
        std::size_t Size = std::min(Run, Text.size() - At);
        LocalConsoleWriteBlock(Bytes + At, Size);
        if (Line.RemoteActive) {
            PortSendBlock(Bytes + At, Size);
        }
    }
}

std::string PipeColour(int Number) {
    if (Number < 1 || Number > 15) {
        return "";
    }
    return std::string(PipeColourTable[static_cast<std::size_t>(Number)]);
}

std::string ExpandPipeCodes(std::string_view Text) {
    std::string W = CutText(Text);
    // I is the 1-based position of the character being examined; W[I - 1]
    // holds it. After a replacement the scan resumes at I + 1: an empty
    // colour leaves the character that followed the code unexamined, and an
    // inserted sequence holds no "|" to be taken for a code.
    std::size_t I = 0;
    do {
        ++I;
        if (I + 2 <= W.size() && W[I - 1] == '|' && IsDigit(W[I]) && IsDigit(W[I + 1])) {
            int Number = 10 * (W[I] - '0') + (W[I + 1] - '0');
            W.replace(I - 1, 3, PipeColour(Number));
            if (W.size() > TextMax) {
                W.resize(TextMax);
            }
        }
    } while (I < W.size());
    return W;
}

std::string NumberText(std::int32_t Value) {
    return CutText(std::to_string(Value), 2);
}

std::string TwoDigits(std::uint16_t Value) {
    std::string Text = std::to_string(Value);
    if (Text.size() == 1) {
        Text.insert(Text.begin(), '0');
    }
    return Text;
}
