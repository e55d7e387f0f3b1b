#include "platform/fake/fakes.h"

#include "platform/os/console.h"
#include "platform/pc/multitasker.h"

std::string FakeConsoleText;
ClockReading FakeClock{1996, 3, 7, 9, 5, 0};
std::uint16_t FakeMultitaskerVersion = 0;
int FakeCriticalDepth = 0;
int FakeCriticalCalls = 0;

void FakeReset() {
    FakeConsoleText.clear();
    FakeClock = {1996, 3, 7, 9, 5, 0};
    FakeMultitaskerVersion = 0;
    FakeCriticalDepth = 0;
    FakeCriticalCalls = 0;
}

void LocalConsoleWrite(std::uint8_t Ch) {
    FakeConsoleText += static_cast<char>(Ch);
}
void LocalConsoleWriteBlock(const std::uint8_t* Bytes, std::size_t Size) {
    FakeConsoleText.append(reinterpret_cast<const char*>(Bytes), Size);
}
bool LocalConsoleShown() {
    return true;
}
void ConsoleWrite(std::string_view Text) {
    FakeConsoleText += Text;
}
void ConsoleWriteLine(std::string_view Text) {
    FakeConsoleText += Text;
    FakeConsoleText += "\r\n";
}
void SetConsoleColour(int Foreground, int Background) {
    FakeConsoleText += "<" + std::to_string(Foreground) + "," + std::to_string(Background) + ">";
}
void ClearConsole() {
    FakeConsoleText += "<clear>";
}
void ConsoleFlush() {}
void ConsoleRestore() {}
void ConsoleDetach() {}

ClockReading ClockNow() {
    return FakeClock;
}

std::uint16_t MultitaskerVersion() {
    return FakeMultitaskerVersion;
}
void MultitaskerBeginCritical() {
    ++FakeCriticalDepth;
    ++FakeCriticalCalls;
}
void MultitaskerEndCritical() {
    --FakeCriticalDepth;
}
