#include "store/answer_files.h"

#include <string>

#include "config/config.h"
#include "platform/critical.h"
#include "platform/files.h"
#include "store/nuv_record.h"

namespace {

// A name that stays inside the directory it is joined to. The file layer
// takes "\" as a separator too.
bool IsPlainFileName(std::string_view Name) {
    return Name.find_first_of(std::string_view("/\\\0", 3)) == std::string_view::npos &&
           Name != "." && Name != "..";
}

} // namespace

void DisposeInfoFile(std::string_view FileName, bool Keep) {
    std::string Name(FileName.substr(0, NuvInfoFileMax));
    CriticalSection Section;
    if (IsPlainFileName(Name) && !FindFile(Name, DoorConfig.DataDir).empty()) {
        // The open proves the file can be used before it is moved or erased.
        PlatformFile File = FileOpen(DoorConfig.DataDir + Name, FileMode::ReadOnly);
        FileClose(File);
        if (Keep) {
            FileRename(DoorConfig.DataDir + Name, DoorConfig.KeepDir + Name);
        } else {
            FileErase(DoorConfig.DataDir + Name);
        }
    }
}
