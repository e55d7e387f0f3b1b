/*
 * Turns an applicant's name, the clock's figures and his answers into the strings that get stored,
 * touching no file itself: ApplicationChooseFileName asks its Exists callback instead. It starts
 * from ApplicationFileName's result and tries numbered variants only on a clash. Its choice holds
 * only while files and records stay unchanged, so choose and write under one lock.
 */
#include "nuv/application_rules.h"

#include <algorithm>

#include "platform/os/ascii_case.h"
#include "store/answer_files.h"

namespace {

constexpr char CtrlZ = 26;

} // namespace

std::string ApplicationFileName(std::string_view Name) {
    std::string File(Name.substr(0, 8));
    File += ".USR";
    auto At = [&](std::size_t I) { return I < File.size() ? File[I] : '\0'; };
    // A name shorter than 8 brings ".USR" into the loop; that dot stays because "U" follows it.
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
    // Taken before Hour is reduced, or 13 would become 1 and read "am".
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

std::string ApplicationAnswerText(std::string_view Template, const AnswerList& Answers) {
    std::string Text;
    std::size_t K = 0;
    for (char Ch : Template) {
        if (Ch == CtrlZ) {
            break;
        }
        if (Ch != '*') {
            Text += Ch;
            continue;
        }
        ++K;
        Text += "\x1b[s";
        if (K <= static_cast<std::size_t>(AnswerCount)) {
            Text += Answers[K];
        }
        Text += "\x1b[u\x1b[C";
    }
    return Text;
}

std::string ApplicationChooseFileName(std::string_view Name, const std::vector<NuvRecord>& Records,
                                      const std::function<bool(const std::string&)>& Exists) {
    const std::string Own = ApplicationFileName(Name);
    auto Others = [&](const std::string& File) {
        return std::any_of(Records.begin(), Records.end(), [&](const NuvRecord& R) {
            // Case is ignored, so a stored JOHN_SMI.USR also claims John_Smi.USR.
            return !R.Closed && R.Name != Name && AsciiSameIgnoringCase(R.InfoFileName, File);
        });
    };
    if (!Exists(Own) || !Others(Own)) {
        return Own;
    }
    std::string Candidate;
    for (unsigned N = 1;; ++N) {
        Candidate = AnswerFileVariant(Own, N);
        // Stricter than the test for Own: a variant is passed over if either its file exists or
        // another applicant's open record names it.
        if (!Exists(Candidate) && !Others(Candidate)) {
            return Candidate;
        }
    }
}
