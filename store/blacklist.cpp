/*
 * Adds names to the blacklist and searches it, both under the caller's lock. An added line waits
 * for the commit, while a missing list is created at once by the search.
 */
#include "store/blacklist.h"

#include <string>

#include "platform/os/files.h"
#include "platform/os/text_file.h"
#include "store/board_lock.h"

void AppendBlacklist(BoardLock& Lock, std::string_view Name) {
    Lock.Changes().AppendLine(Lock.Files().BlacklistFile, Name);
}

bool BlacklistHolds(BoardLock& Lock, std::string_view Name) {
    const std::string& Path = Lock.Files().BlacklistFile;
    if (!FileIsRegular(Path)) {
        PlatformFile File = FileCreate(Path);
        FileClose(File);
        return false;
    }
    TextFile File = TextOpen(Path, TextLineEnds::Any);
    bool Listed = false;
    do {
        // The read stands left of the ||, so a line is consumed even after a match; the other way
        // round the loop would stop advancing and never reach the end of the file.
        Listed = TextReadLine(File) == Name || Listed;
    } while (!TextEof(File));
    return Listed;
}
