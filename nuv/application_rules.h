#pragma once
// The pure pieces of the new user application: the answer file's name, the
// time and date stamps, and the answer file made from its template.
#include <array>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "store/nuv_record.h"

// Answers 1..40 of the infoform (entry 0 unused); answer 1 is the caller's
// name, the others are typed.
inline constexpr int AnswerCount = 40;
using AnswerList = std::array<std::string, AnswerCount + 1>;

// The answer file name for an applicant Name (36 characters at most): its
// first 8 characters and ".USR", a blank - or a "/", "\" or NUL, which would
// lead out of DataDir - turned into "_", and a "." in the name part turned
// into byte 0xFE unless it is followed by "U", or by "S" two places on, or
// by "R" three places on (John Smith: John_Smi.USR; J.Doe: J, 0xFE, Doe.USR).
std::string ApplicationFileName(std::string_view Name);

// The answer file name an application of Name takes, given the records of
// the NUV file and whether a file of a name exists in DataDir: the name
// above, unless that file exists and belongs to another applicant's record
// that is not Closed; then its first variant (JOHN_SM1.USR, ...) that
// neither exists nor belongs to such a record. An applicant who applies
// again takes his own file's name.
std::string ApplicationChooseFileName(std::string_view Name, const std::vector<NuvRecord>& Records,
                                      const std::function<bool(const std::string&)>& Exists);

// The application's time on a 12-hour clock (9:05pm, 12:15am) and its date
// as month/day (7/4).
std::string ApplicationTime(int Hour, int Minute);
std::string ApplicationDate(int Month, int Day);

// Where the cursor stands on the caller's 80-column ANSI screen as a form
// is drawn: printable bytes move it on (past column 80 to the next line's
// start), CR to the line's start, BS and TAB as a terminal moves it, and the
// cursor sequences ESC "[" n "C", "D", "G", ESC "[" r ";" c "H" or "f", and
// the save and restore ESC "[s" and ESC "[u". Columns count from 0.
struct FormCursor {
    int Column = 0;
    int Saved = 0;
    void Draw(std::string_view Text);

  private:
    int Escape = 0; // 1: after ESC, 2: inside ESC "["
    std::string Parameters;
};
inline constexpr int FormColumns = 80;
// An answer of Length characters typed at Column stays on the field's line.
bool FormAnswerFits(int Column, std::size_t Length);

// The answer file: Template up to its end or a Ctrl-Z, the k-th "*" replaced
// by ESC "[s", answer k, ESC "[u" ESC "[C" (a marker past the 40th by the
// cursor sequences alone). An answer too long for the rest of its line is
// not drawn over: the cursor stays after it, so the form goes on below it
// and the answer is shown whole.
std::string ApplicationAnswerText(std::string_view Template, const AnswerList& Answers);
