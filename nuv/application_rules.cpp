/*
 * Turns an applicant's name, the clock and his answers into the strings that StoreApplication puts
 * on disk, without touching a file itself. The template's text passes through a FormCursor, whose
 * column decides whether the cursor may return to a field after its answer. FillInfoform uses the
 * same cursor and the same fit test while the caller types, so the saved form breaks its lines
 * where the live one did.
 */
#include "nuv/application_rules.h"

#include <algorithm>
#include <cstdlib>

#include "platform/os/ascii_case.h"
#include "store/answer_files.h"

namespace {

constexpr char CtrlZ = 26;

} // namespace

std::string ApplicationFileName(std::string_view Name) {
    std::string File(Name.substr(0, 8));
    File += ".USR";
    auto At = [&](std::size_t I) { return I < File.size() ? File[I] : '\0'; };
    // A short name brings the extension into these eight places: in "Al.USR" the dot at index 2
    // stays because "U" follows it.
    for (std::size_t I = 0; I < 8 && I < File.size(); ++I) {
        char& Ch = File[I];
        if (Ch == ' ' || Ch == '/' || Ch == '\\' || Ch == '\0') {
            Ch = '_';
        } else if (Ch == '.' && At(I + 1) != 'U' && At(I + 2) != 'S' && At(I + 3) != 'R') {
            Ch = static_cast<char>(0xFE);
        }
    }
    return File;
}

std::string ApplicationTime(int Hour, int Minute) {
    // Chosen before Hour is reduced: 13 gives "pm" and then 1, while 0 gives "am" and then 12.
    const char* Suffix = Hour >= 12 ? "pm" : "am";
    if (Hour > 12) {
        Hour -= 12;
    }
    if (Hour == 0) {
        Hour = 12;
    }
    return std::to_string(Hour) + ":" + (Minute < 10 ? "0" : "") + std::to_string(Minute) + Suffix;
}

std::string ApplicationDate(int Month, int Day) {
    return std::to_string(Month) + "/" + std::to_string(Day);
}

void FormCursor::Draw(std::string_view Text) {
    for (char Byte : Text) {
        const auto Ch = static_cast<unsigned char>(Byte);
        // Escape and Parameters outlive the call, as ApplicationAnswerText draws the template one
        // byte at a time and a sequence spans several calls.
        if (Escape == 1) {
            Escape = Ch == '[' ? 2 : 0;
            Parameters.clear();
            continue;
        }
        if (Escape == 2) {
            if (Ch >= 0x30 && Ch <= 0x3F) {
                Parameters += static_cast<char>(Ch);
                continue;
            }
            if (Ch >= 0x20 && Ch <= 0x2F) {
                continue;
            }
            Escape = 0;
            const std::size_t Semicolon = Parameters.find(';');
            // A missing number reads as 0 and then counts as 1; "5;20" before "H" gives First 5
            // and Second 20, so column 19.
            const int First = std::atoi(Parameters.substr(0, Semicolon).c_str());
            const int Second = Semicolon == std::string::npos
                                   ? 0
                                   : std::atoi(Parameters.substr(Semicolon + 1).c_str());
            const int N = First > 0 ? First : 1;
            switch (Ch) {
            case 'C':
                Column = std::min(FormColumns - 1, Column + N);
                break;
            case 'D':
                Column = std::max(0, Column - N);
                break;
            case 'G':
                Column = std::min(FormColumns - 1, N - 1);
                break;
            case 'H':
            case 'f':
                Column = std::clamp((Second > 0 ? Second : 1) - 1, 0, FormColumns - 1);
                break;
            case 's':
                Saved = Column;
                break;
            case 'u':
                Column = Saved;
                break;
            default:
                break;
            }
            continue;
        }
        if (Ch == 27) {
            Escape = 1;
        } else if (Ch == '\r') {
            Column = 0;
        } else if (Ch == '\b') {
            Column = std::max(0, Column - 1);
        } else if (Ch == '\t') {
            Column = std::min(FormColumns - 1, (Column / 8 + 1) * 8);
        } else if (Ch >= 32) {
            // From column 79 the next character leads to 0; a line feed matches no branch and
            // leaves the column alone.
            Column = (Column + 1) % FormColumns;
        }
    }
}

bool FormAnswerFits(int Column, std::size_t Length) {
    // The cursor after the answer still on the line, short of its last
    // column, where a terminal would wrap.
    return static_cast<std::size_t>(Column) + Length < static_cast<std::size_t>(FormColumns);
}

std::string ApplicationAnswerText(std::string_view Template, const AnswerList& Answers) {
    std::string Text;
    FormCursor Cursor;
    std::size_t K = 0;
    for (char Ch : Template) {
        if (Ch == CtrlZ) {
            break;
        }
        if (Ch != '*') {
            Text += Ch;
            Cursor.Draw(std::string_view(&Ch, 1));
            continue;
        }
        ++K;
        std::string Field = "\x1b[s";
        if (K <= static_cast<std::size_t>(AnswerCount)) {
            Field += Answers[K];
        }
        // Less the three bytes of ESC "[s", which take no column. The fit is tested before the
        // field is drawn, while Column is still the field's start.
        const std::size_t Length = Field.size() - 3;
        if (FormAnswerFits(Cursor.Column, Length)) {
            Field += "\x1b[u\x1b[C";
        }
        Text += Field;
        // Drawing the restore too keeps the column true: "Newt" at column 6 runs to 10, returns to
        // 6 and steps to 7.
        Cursor.Draw(Field);
    }
    return Text;
}

std::string ApplicationChooseFileName(std::string_view Name, const std::vector<NuvRecord>& Records,
                                      const std::function<bool(const std::string&)>& Exists) {
    const std::string Own = ApplicationFileName(Name);
    auto Others = [&](const std::string& File) {
        // The name is compared exactly, so Name must be cut as the records' names are; file names
        // match in either case.
        return std::any_of(Records.begin(), Records.end(), [&](const NuvRecord& R) {
            return !R.Closed && R.Name != Name && AsciiSameIgnoringCase(R.InfoFileName, File);
        });
    };
    // A file no other open record names is reused here, whereas a variant below is passed over if
    // its file merely exists. The choice holds only while the caller keeps the board lock until
    // the file is written.
    if (!Exists(Own) || !Others(Own)) {
        return Own;
    }
    std::string Candidate;
    for (unsigned N = 1;; ++N) {
        Candidate = AnswerFileVariant(Own, N);
        if (!Exists(Candidate) && !Others(Candidate)) {
            return Candidate;
        }
    }
}
