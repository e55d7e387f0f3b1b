#include "store/blacklist.h"

#include <string>

#include "config/config.h"
#include "platform/os/files.h"
#include "platform/os/text_file.h"
#include "store/write_journal.h"

void AppendBlacklist(std::string_view Name) {
    // A step of the caller's group: made with the decision it belongs to,
    // and made once.
    JournalAppendLine(DoorConfig.DataDir + "BLAKLIST.TXT", Name);
}

bool BlacklistHolds(std::string_view Name) {
    std::string Path = DoorConfig.DataDir + "BLAKLIST.TXT";
    if (!FileIsRegular(Path)) {
        PlatformFile File = FileCreate(Path);
        FileClose(File);
        return false;
    }
    TextFile File = TextOpen(Path, TextLineEnds::Any);
    bool Listed = false;
    do {
        Listed = TextReadLine(File) == Name || Listed;
    } while (!TextEof(File));
    return Listed;
}
