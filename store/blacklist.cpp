#include "store/blacklist.h"

#include <string>

#include "config/config.h"
#include "platform/files.h"
#include "platform/text_file.h"

void AppendBlacklist(std::string_view Name) {
    std::string Path = DoorConfig.DataDir + "BLAKLIST.TXT";
    PlatformFile File = FileIsRegular(Path) ? FileOpen(Path, FileMode::Append) : FileCreate(Path);
    // One write, so the line arrives whole.
    TextAppendLine(File, Name);
    FileClose(File);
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
