// Pipe colour codes in any text a sysop or caller can write.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "fuzz/fuzz_stop.h"
#include "term/door_output.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* Data, std::size_t Size) {
    const std::string_view Text(reinterpret_cast<const char*>(Data), Size);
    const std::string Expanded = ExpandPipeCodes(Text);
    FuzzCheck(Expanded.size() <= TextMax, "at most 255 characters");
    if (Text.find('|') == std::string_view::npos) {
        FuzzCheck(Expanded == CutText(Text), "a text without codes stays as it is");
    }
    return 0;
}
