// The answer file written from the infoform's template, and its name made
// from the applicant's name: the first byte of the input splits it into a
// name (up to 36 bytes) and a template.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "fuzz/fuzz_stop.h"
#include "nuv/application_rules.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* Data, std::size_t Size) {
    if (Size == 0) {
        return 0;
    }
    const std::string_view Rest(reinterpret_cast<const char*>(Data) + 1, Size - 1);
    const std::size_t NameLength = std::min<std::size_t>(Data[0] % (NuvNameMax + 1), Rest.size());
    const std::string_view Name = Rest.substr(0, NameLength);
    const std::string_view Template = Rest.substr(NameLength);

    const std::string File = ApplicationFileName(Name);
    FuzzCheck(File.size() <= NuvInfoFileMax, "an answer file name fits the record");
    FuzzCheck(File.size() >= 4 && File.substr(File.size() - 4) == ".USR", "ends in .USR");
    FuzzCheck(File.find_first_of(std::string("/\\\0", 3)) == std::string::npos,
              "no separator or NUL in the name");

    AnswerList Answers;
    for (int K = 1; K <= AnswerCount; ++K) {
        Answers[K] = "answer " + std::to_string(K);
    }
    Answers[1] = std::string(Name);
    const std::string Text = ApplicationAnswerText(Template, Answers);
    const std::size_t Cut = Template.find('\x1a');
    const std::string_view Kept = Template.substr(0, Cut);
    if (Kept.find('*') == std::string_view::npos) {
        FuzzCheck(Text == Kept, "a template without markers is written as it stands");
    }
    return 0;
}
