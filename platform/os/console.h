#pragma once
// The local console: the sysop's screen. It is the controlling terminal when
// one can be opened, otherwise there is no local screen and everything written
// here is dropped. Nothing written here ever goes to the caller.
#include <cstddef>
#include <cstdint>
#include <string_view>

// One byte to the local screen; ANSI sequences are interpreted by the
// terminal. Bytes are collected and written in chunks (see ConsoleFlush).
void LocalConsoleWrite(std::uint8_t Ch);
// A run of Size bytes, exactly as that many LocalConsoleWrite calls would
// show them.
void LocalConsoleWriteBlock(const std::uint8_t* Bytes, std::size_t Size);
// Whether there is a local screen to draw on.
bool LocalConsoleShown();
// Plain text in the current PC text colour.
void ConsoleWrite(std::string_view Text);
// Plain text followed by CR LF.
void ConsoleWriteLine(std::string_view Text);
// The PC text colour (0..15 on 0..7) of later plain text output.
void SetConsoleColour(int Foreground, int Background);
// Clears the local screen and puts the cursor at the top left corner.
void ClearConsole();
// Hands everything collected so far to the terminal. Called before the same
// bytes go to the caller's line, before any wait, and at every program end.
void ConsoleFlush();
// Called once by the program end: flushes and puts the terminal back.
void ConsoleRestore();
// From now on there is no local screen: the caller's line is the door's own
// terminal, so everything shown there would reach the caller twice. What is
// still waiting to be shown is dropped.
void ConsoleDetach();
