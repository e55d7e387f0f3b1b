/*
 * Keeps the console, the clock and the multitasker in plain globals that a test sets and reads.
 * FakeInstall points the three service tables at the local functions, and FakeReset does that and
 * also puts the globals back to their starting values. Console output of each kind goes into one
 * string in call order.
 */
#include "platform/fake/fakes.h"

#include "platform/os/console.h"
#include "platform/pc/multitasker.h"

std::string FakeConsoleText;
ClockReading FakeClock{1996, 3, 7, 9, 5, 0};
std::int64_t FakeSteadyMs = 0;
std::int64_t FakeSteadyStepMs = 0;
std::uint16_t FakeMultitaskerVersion = 0;
int FakeCriticalDepth = 0;
int FakeCriticalCalls = 0;

namespace {

void Write(std::uint8_t Ch) {
    FakeConsoleText += static_cast<char>(Ch);
}
void WriteBlock(const std::uint8_t* Bytes, std::size_t Size) {
    FakeConsoleText.append(reinterpret_cast<const char*>(Bytes), Size);
}
bool Shown() {
    return true;
}
void Text(std::string_view Plain) {
    FakeConsoleText += Plain;
}
void TextLine(std::string_view Plain) {
    FakeConsoleText += Plain;
    FakeConsoleText += "\r\n";
}
void SetColour(int Foreground, int Background) {
    FakeConsoleText += "<" + std::to_string(Foreground) + "," + std::to_string(Background) + ">";
}
void Clear() {
    FakeConsoleText += "<clear>";
}
void Nothing() {}

ClockReading Now() {
    return FakeClock;
}

// The step is added after the reading is taken: from 0 with a step of 50 the answers are 0, 50,
// 100.
std::int64_t SteadyMs() {
    const std::int64_t Reading = FakeSteadyMs;
    FakeSteadyMs += FakeSteadyStepMs;
    return Reading;
}

std::uint16_t Version() {
    return FakeMultitaskerVersion;
}
// The depth falls again at the end call while the call count only grows, so a test can tell a
// balanced bracket from none at all.
void BeginCritical() {
    ++FakeCriticalDepth;
    ++FakeCriticalCalls;
}
void EndCritical() {
    --FakeCriticalDepth;
}

} // namespace

void FakeInstall() {
    ConsoleOps = {
        .Write = Write,
        .WriteBlock = WriteBlock,
        .Shown = Shown,
        .Text = Text,
        .TextLine = TextLine,
        .SetColour = SetColour,
        .Clear = Clear,
        .Flush = Nothing,
        .Restore = Nothing,
        .Detach = Nothing,
    };
    ClockOps = {.Now = Now, .SteadyMs = SteadyMs};
    MultitaskerOps = {
        .Version = Version, .BeginCritical = BeginCritical, .EndCritical = EndCritical};
}

// These values repeat the initialisers at the top; change both together.
void FakeReset() {
    FakeInstall();
    FakeConsoleText.clear();
    FakeClock = {1996, 3, 7, 9, 5, 0};
    FakeSteadyMs = 0;
    FakeSteadyStepMs = 0;
    FakeMultitaskerVersion = 0;
    FakeCriticalDepth = 0;
    FakeCriticalCalls = 0;
}
