#include "config/prompt_file.h"

#include <string>

#include "platform/os/text_file.h"
#include "term/door_output.h"

PromptList ReadPromptFile(std::string_view Path) {
    // Line n is prompt n; prompts past the file's last line stay empty.
    TextFile Prompts = TextOpen(Path, TextLineEnds::Any);
    PromptList Table;
    int Count = 0;
    do {
        ++Count;
        Table[Count] = TextReadLine(Prompts);
    } while (Count < PromptCount && !TextEof(Prompts));
    for (int N = 1; N <= Count; ++N) {
        Table[N] = ExpandPipeCodes(Table[N]);
    }
    return Table;
}
