// The marker engine run from a script, as a voter's keys drive it: the input
// is one byte for the screen kind, then the keys up to a NUL, then the
// screen's bytes. Comment lines are fixed.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "fuzz/fuzz_stop.h"
#include "term/template_screen.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* Data, std::size_t Size) {
    if (Size == 0) {
        return 0;
    }
    std::string_view Rest(reinterpret_cast<const char*>(Data) + 1, Size - 1);
    const std::size_t Split = Rest.find('\0');
    const std::string_view Keys = Rest.substr(0, Split);
    const std::string_view Screen =
        Split == std::string_view::npos ? std::string_view() : Rest.substr(Split + 1);

    TemplateScan Scan;
    Scan.Kind = static_cast<TemplateKind>(Data[0] % 3);
    Scan.Record.Name = "Ann Applicant";
    Scan.Record.AppliedTime = "9:05pm";
    Scan.Record.AppliedDate = "7/4";
    Scan.Record.YesVotes = 250;
    Scan.Record.NoVotes = 3;
    Scan.Record.Comments[1] = "\x1b[1;37mWren\x1b[0;37m (Y): Let her in";
    Scan.Record.Comments[2] = "no prefix at all";
    Scan.Queue = {"Ann", "Ben", "Cy"};
    Scan.Position = 2;
    Scan.Voter = "Jane Doe";
    Scan.ContinuePrompt = "Go on? ";
    const TemplateScript Script{
        std::string(Keys), {"first |15comment", std::string(300, 'x')}, "?"};
    const TemplateOutcome Outcome = TemplateRunScript(Scan, Screen, Script);

    for (const std::string& Comment : Scan.Record.Comments) {
        FuzzCheck(Comment.size() <= 255, "a stored comment of at most 255 characters");
    }
    FuzzCheck(Scan.Cast.Yes + Scan.Cast.No + Scan.Cast.Abstain <= static_cast<int>(Keys.size()),
              "no vote without a key");
    FuzzCheck(Scan.Cast.Comments.size() <= Script.Lines.size(), "no comment without a line");
    if (Outcome.Stopped == TemplateNeed::Done && Scan.Kind == TemplateKind::Menu) {
        FuzzCheck(Scan.Answer == 'Y' || Scan.Answer == 'N', "the menu ends answered");
    }
    return 0;
}
