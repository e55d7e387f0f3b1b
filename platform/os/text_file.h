#pragma once
// Text files as the door reads them. A Ctrl-Z ends the file; a line read into
// a string keeps its first 255 characters and the rest of the line is
// skipped. Where a line ends depends on who writes the file (TextLineEnds).
// A file is read a block at a time, so what it costs to begin does not grow
// with the file.
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/os/files.h"

inline constexpr char TextEndOfFile = 26;

// Where the lines of a text file end.
enum class TextLineEnds {
    // At CR LF, at a CR alone and at an LF alone: files that a sysop edits or
    // a board writes on Linux as well as on DOS (QUORIX.CFG, CHAIN.TXT,
    // DOOR32.SYS, BLAKLIST.TXT, nuvstr.ans). CR LF is one line end; LF CR is
    // two, with an empty line between.
    Any,
    // At CR, an LF right after it skipped; a lone LF is an ordinary
    // character: files shown as they stand (the /D file).
    Cr,
};
// The largest read of a text file.
inline constexpr std::size_t TextBlockSize = 65536;

// A text file being read; the file itself is closed once its last block has
// been read, or when the TextFile goes.
struct TextFile {
    PlatformFile File;   // its Path names the file in reports
    std::string Block;   // the bytes read last; empty at the physical end
    std::size_t Pos = 0; // in Block; below its size unless at the physical end
    unsigned Line = 1;   // line number of Pos, for reports
    TextLineEnds Ends = TextLineEnds::Any;
};

// Opens the file and reads its first block.
TextFile TextOpen(std::string_view Path, TextLineEnds Ends);
// The physical end, or a Ctrl-Z as the next character.
bool TextEof(const TextFile& File);
// Reads the rest of the line (at most 255 characters kept) and skips the line end.
std::string TextReadLine(TextFile& File);
// Skips the rest of the line and its line end.
void TextSkipLine(TextFile& File);
// Count lines skipped, as Count calls of TextSkipLine.
void TextSkipLines(TextFile& File, int Count);
// Reads one character and skips the rest of the line. At the end of the file
// the character is Ctrl-Z; on an empty line it is CR, whatever ends the line.
char TextReadCharLine(TextFile& File);
// Reads a decimal integer and skips the rest of the line: leading blanks are
// skipped, the number ends at the first blank or line end. At the end of the
// file the number is 0. Not a number: stop 106; outside Min..Max: stop 201.
std::int64_t TextReadNumberLine(TextFile& File, std::int64_t Min, std::int64_t Max);
// Reads the next character; Ctrl-Z at the end of the file (not consumed).
char TextReadChar(TextFile& File);
// Reads the characters from the position up to the end of the file or of the
// block in hand, whichever comes first: the same characters as that many
// TextReadChar calls before TextEof. Empty at the end of the file.
std::string TextReadRun(TextFile& File);
