#pragma once
// The local console: the sysop's screen. It is the controlling terminal when
// one can be opened, otherwise there is no local screen and everything written
// here is dropped. Nothing written here ever goes to the caller.
#include <cstddef>
#include <cstdint>
#include <string_view>

// The console's operations in one table, one entry for each call below: the
// Linux terminal by default; a test swaps in its own to see what the door
// shows.
struct ConsoleOpsTable {
    void (*Write)(std::uint8_t Ch);
    void (*WriteBlock)(const std::uint8_t* Bytes, std::size_t Size);
    bool (*Shown)();
    void (*Text)(std::string_view Text);
    void (*TextLine)(std::string_view Text);
    void (*SetColour)(int Foreground, int Background);
    void (*Clear)();
    void (*Flush)();
    void (*Restore)();
    void (*Detach)();
};

// The sysop's terminal.
extern const ConsoleOpsTable ConsoleOpsLinux;
// The table every call below goes through; ConsoleOpsLinux unless a test
// swapped it.
extern ConsoleOpsTable ConsoleOps;

// One byte to the local screen; ANSI sequences are interpreted by the
// terminal. Bytes are collected and written in chunks (see ConsoleFlush).
inline void LocalConsoleWrite(std::uint8_t Ch) {
    ConsoleOps.Write(Ch);
}
// A run of Size bytes, exactly as that many LocalConsoleWrite calls would
// show them.
inline void LocalConsoleWriteBlock(const std::uint8_t* Bytes, std::size_t Size) {
    ConsoleOps.WriteBlock(Bytes, Size);
}
// Whether there is a local screen to draw on.
inline bool LocalConsoleShown() {
    return ConsoleOps.Shown();
}
// Plain text in the current PC text colour.
inline void ConsoleWrite(std::string_view Text) {
    ConsoleOps.Text(Text);
}
// Plain text followed by CR LF.
inline void ConsoleWriteLine(std::string_view Text) {
    ConsoleOps.TextLine(Text);
}
// The PC text colour (0..15 on 0..7) of later plain text output.
inline void SetConsoleColour(int Foreground, int Background) {
    ConsoleOps.SetColour(Foreground, Background);
}
// Clears the local screen and puts the cursor at the top left corner.
inline void ClearConsole() {
    ConsoleOps.Clear();
}
// Hands everything collected so far to the terminal. Called before the same
// bytes go to the caller's line, before any wait, and at every program end.
inline void ConsoleFlush() {
    ConsoleOps.Flush();
}
// Called once by the program end: flushes and puts the terminal back.
inline void ConsoleRestore() {
    ConsoleOps.Restore();
}
// From now on there is no local screen: the caller's line is the door's own
// terminal, so everything shown there would reach the caller twice. What is
// still waiting to be shown is dropped.
inline void ConsoleDetach() {
    ConsoleOps.Detach();
}
