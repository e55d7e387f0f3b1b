/*
 * Reads text from a file that TextOpen has loaded whole into memory; each reader moves Pos forward
 * through Data. AtLineEnd stops at a CR, a Ctrl-Z or the end of the data, and SkipLineEnd then
 * steps over a line end only, so a Ctrl-Z is not passed and later reads keep meeting the end. Path
 * and Line serve the error reports.
 */
#include "platform/text_file.h"

#include <string>

#include "platform/files.h"
#include "platform/run_error.h"

namespace {

constexpr std::size_t TextLineMax = 255;

bool AtLineEnd(const TextFile& File) {
    return File.Pos >= File.Data.size() || File.Data[File.Pos] == '\r' ||
           File.Data[File.Pos] == TextEndOfFile;
}

void SkipLineEnd(TextFile& File) {
    if (File.Pos < File.Data.size() && File.Data[File.Pos] == '\r') {
        ++File.Pos;
        ++File.Line;
        if (File.Pos < File.Data.size() && File.Data[File.Pos] == '\n') {
            ++File.Pos;
        }
    }
}

bool IsBlank(char Ch) {
    return Ch == ' ' || Ch == '\t';
}

std::string Where(const TextFile& File) {
    return File.Path + ", line " + std::to_string(File.Line);
}

} // namespace

TextFile TextOpen(std::string_view Path) {
    TextFile File;
    File.Data = FileReadAll(Path);
    File.Path = FileReportPath(FileDiskPath(Path));
    return File;
}

bool TextEof(const TextFile& File) {
    return File.Pos >= File.Data.size() || File.Data[File.Pos] == TextEndOfFile;
}

std::string TextReadLine(TextFile& File) {
    std::string Line;
    while (!AtLineEnd(File)) {
        // Characters past the limit are still stepped over, so a line of 300 leaves Pos at its CR
        // and not at character 256.
        if (Line.size() < TextLineMax) {
            Line += File.Data[File.Pos];
        }
        ++File.Pos;
    }
    SkipLineEnd(File);
    return Line;
}

void TextSkipLine(TextFile& File) {
    while (!AtLineEnd(File)) {
        ++File.Pos;
    }
    SkipLineEnd(File);
}

char TextReadCharLine(TextFile& File) {
    if (TextEof(File)) {
        return TextEndOfFile;
    }
    char Ch = File.Data[File.Pos];
    // A CR is left for TextSkipLine to consume. Stepping over it here would make that call swallow
    // the following line as well.
    if (Ch != '\r') {
        ++File.Pos;
    }
    TextSkipLine(File);
    return Ch;
}

std::int64_t TextReadNumberLine(TextFile& File, std::int64_t Min, std::int64_t Max) {
    while (!AtLineEnd(File) && IsBlank(File.Data[File.Pos])) {
        ++File.Pos;
    }
    if (TextEof(File)) {
        return 0;
    }
    std::string Word;
    while (!AtLineEnd(File) && !IsBlank(File.Data[File.Pos])) {
        Word += File.Data[File.Pos++];
    }
    // Digits is the index of the first digit: 1 after a sign, otherwise 0. A blank line or a lone
    // sign has nothing beyond it and is refused.
    std::size_t Digits = (!Word.empty() && (Word[0] == '+' || Word[0] == '-')) ? 1 : 0;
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
        // Growth stops here, so Value stays below about 10^12 and cannot overflow however long the
        // word is. The loop still runs on, so a letter later in the word is reported as an invalid
        // number rather than a range error.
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
    return File.Data[File.Pos++];
}
