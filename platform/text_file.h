#pragma once
// Text files as the door reads them: a line ends at CR and an LF right after
// the CR is skipped (a lone LF is an ordinary character); a Ctrl-Z ends the
// file; a line read into a string keeps its first 255 characters and the rest
// of the line is skipped.
#include <cstdint>
#include <string>
#include <string_view>

inline constexpr char TextEndOfFile = 26;

struct TextFile {
    std::string Path;
    std::string Data;
    std::size_t Pos = 0;
    unsigned Line = 1; // line number of Pos, for reports
};

// Opens and reads the whole file (the file itself is closed at once).
TextFile TextOpen(std::string_view Path);
// The physical end, or a Ctrl-Z as the next character.
bool TextEof(const TextFile& File);
// Reads the rest of the line (at most 255 characters kept) and skips the line end.
std::string TextReadLine(TextFile& File);
// Skips the rest of the line and its line end.
void TextSkipLine(TextFile& File);
// Reads one character and skips the rest of the line. At the end of the file
// the character is Ctrl-Z; on an empty line it is CR.
char TextReadCharLine(TextFile& File);
// Reads a decimal integer and skips the rest of the line: leading blanks are
// skipped, the number ends at the first blank or line end. At the end of the
// file the number is 0. Not a number: stop 106; outside Min..Max: stop 201.
std::int64_t TextReadNumberLine(TextFile& File, std::int64_t Min, std::int64_t Max);
// Reads the next character; Ctrl-Z at the end of the file (not consumed).
char TextReadChar(TextFile& File);
