/*
 * Reads a text file through one block held in memory. The open loads the first block, and every
 * step forward goes through Advance, which fetches the next block once the current one is used up,
 * so the position stands on a readable character unless the physical end is reached. A Ctrl-Z is
 * never stepped over, so later reads find the end again. The line readers stop in front of the
 * line end and leave it to SkipLineEnd.
 */
#include "platform/os/text_file.h"

#include <algorithm>
#include <string>

#include "platform/os/run_error.h"

namespace {

constexpr std::size_t TextLineMax = 255;

bool AtPhysicalEnd(const TextFile& File) {
    return File.Pos >= File.Block.size();
}

// The next block once the one in hand is used up. The file is closed as
// soon as its last byte has been read, so a file that fits in one block is
// closed by the open; at the physical end the block stays empty.
void Refill(TextFile& File) {
    if (!AtPhysicalEnd(File) || File.File.Fd < 0) {
        return;
    }
    File.Block.resize(TextBlockSize);
    std::size_t Got =
        FileReadSome(File.File, reinterpret_cast<std::uint8_t*>(File.Block.data()), TextBlockSize);
    File.Block.resize(Got);
    File.Pos = 0;
    // A short count is taken as the end of the file. A file of exactly 65536 bytes gives a full
    // count, so it stays open until the next refill reads 0 bytes.
    if (Got < TextBlockSize) {
        FileClose(File.File);
    }
}

void Advance(TextFile& File, std::size_t Count = 1) {
    File.Pos += Count;
    Refill(File);
}

// Needs a position before the physical end, so callers test for that first.
char Peek(const TextFile& File) {
    return File.Block[File.Pos];
}

bool EndsLine(const TextFile& File, char Ch) {
    return Ch == '\r' || (Ch == '\n' && File.Ends == TextLineEnds::Any);
}

bool AtLineEnd(const TextFile& File) {
    return AtPhysicalEnd(File) || EndsLine(File, Peek(File)) || Peek(File) == TextEndOfFile;
}

enum class RunStop { FileEnd, LineEnd };

// Where the line or the file ends inside the block in hand.
std::size_t RunEnd(const TextFile& File, RunStop Stop) {
    std::size_t End = File.Pos;
    while (End < File.Block.size() && File.Block[End] != TextEndOfFile &&
           !(Stop == RunStop::LineEnd && EndsLine(File, File.Block[End]))) {
        ++End;
    }
    return End;
}

// A CR with the LF right after it is one line end, whichever rule holds; a
// lone LF is one only where any line end counts.
void SkipLineEnd(TextFile& File) {
    if (AtPhysicalEnd(File) || !EndsLine(File, Peek(File))) {
        return;
    }
    // Copied because Advance may replace the block: when the CR is a block's last byte, the LF is
    // looked for in the next one.
    const char First = Peek(File);
    Advance(File);
    ++File.Line;
    if (First == '\r' && !AtPhysicalEnd(File) && Peek(File) == '\n') {
        Advance(File);
    }
}

bool IsBlank(char Ch) {
    return Ch == ' ' || Ch == '\t';
}

std::string Where(const TextFile& File) {
    return File.File.Path + ", line " + std::to_string(File.Line);
}

} // namespace

TextFile TextOpen(std::string_view Path, TextLineEnds Ends) {
    TextFile Text;
    Text.Ends = Ends;
    Text.File = FileOpen(Path, FileMode::ReadOnly);
    Refill(Text);
    return Text;
}

bool TextEof(const TextFile& File) {
    return AtPhysicalEnd(File) || Peek(File) == TextEndOfFile;
}

std::string TextReadLine(TextFile& File) {
    std::string Line;
    while (!AtLineEnd(File)) {
        std::size_t End = RunEnd(File, RunStop::LineEnd);
        // Line never exceeds 255, so the subtraction cannot wrap. For 300 characters in one block
        // Keep is 255 while the position moves by 300; if the line goes on in another block, Keep
        // is 0 there.
        std::size_t Keep = std::min(End - File.Pos, TextLineMax - Line.size());
        Line.append(File.Block, File.Pos, Keep);
        Advance(File, End - File.Pos);
    }
    SkipLineEnd(File);
    return Line;
}

void TextSkipLine(TextFile& File) {
    while (!AtLineEnd(File)) {
        Advance(File, RunEnd(File, RunStop::LineEnd) - File.Pos);
    }
    SkipLineEnd(File);
}

void TextSkipLines(TextFile& File, int Count) {
    for (int I = 0; I < Count; ++I) {
        TextSkipLine(File);
    }
}

char TextReadCharLine(TextFile& File) {
    if (TextEof(File)) {
        return TextEndOfFile;
    }
    if (EndsLine(File, Peek(File))) {
        TextSkipLine(File);
        return '\r';
    }
    char Ch = Peek(File);
    Advance(File);
    TextSkipLine(File);
    return Ch;
}

std::int64_t TextReadNumberLine(TextFile& File, std::int64_t Min, std::int64_t Max) {
    while (!AtLineEnd(File) && IsBlank(Peek(File))) {
        Advance(File);
    }
    if (TextEof(File)) {
        return 0;
    }
    std::string Word;
    while (!AtLineEnd(File) && !IsBlank(Peek(File))) {
        Word += Peek(File);
        Advance(File);
    }
    std::size_t Digits = (!Word.empty() && (Word[0] == '+' || Word[0] == '-')) ? 1 : 0;
    // An empty line or a lone sign has no digits and stops here, so Word[0] exists further down.
    if (Word.size() == Digits) {
        RunError(DosInvalidNumber, "read a number from " + Where(File));
    }
    bool OutOfRange = false;
    std::int64_t Value = 0;
    for (std::size_t I = Digits; I < Word.size(); ++I) {
        char Ch = Word[I];
        if (Ch < '0' || Ch > '9') {
            RunError(DosInvalidNumber, "read a number from " + Where(File));
        }
        // Value stops growing long before it could overflow, but the characters are still checked,
        // so a long word with a letter in it counts as not a number. With 23 nines Value stays at
        // 999999999999 and the thirteenth digit sets the flag.
        if (Value > 100000000000LL) {
            OutOfRange = true;
        } else {
            Value = Value * 10 + (Ch - '0');
        }
    }
    if (Word[0] == '-') {
        Value = -Value;
    }
    if (OutOfRange || Value < Min || Value > Max) {
        RunError(DosRangeError, "read the number " + Word + " from " + Where(File));
    }
    TextSkipLine(File);
    return Value;
}

char TextReadChar(TextFile& File) {
    if (TextEof(File)) {
        return TextEndOfFile;
    }
    char Ch = Peek(File);
    Advance(File);
    return Ch;
}

std::string TextReadRun(TextFile& File) {
    std::size_t End = RunEnd(File, RunStop::FileEnd);
    std::string Run = File.Block.substr(File.Pos, End - File.Pos);
    // Comes after the copy, since it may overwrite the block.
    Advance(File, End - File.Pos);
    return Run;
}
