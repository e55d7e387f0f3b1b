#include "store/blacklist.h"

#include <string>

#include "config/config.h"
#include "platform/files.h"

void AppendBlacklist(std::string_view Name) {
    std::string Path = DoorConfig.DataDir + "BLAKLIST.TXT";
    PlatformFile File = FindFile("BLAKLIST.TXT", DoorConfig.DataDir).empty()
                            ? FileCreate(Path)
                            : FileOpen(Path, FileMode::Append);
    // One write, so the line arrives whole.
    std::string Line(Name);
    Line += "\r\n";
    FileAppendBytes(File, Line);
    FileClose(File);
}
