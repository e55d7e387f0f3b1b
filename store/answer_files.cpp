#include "store/answer_files.h"

#include <string>

#include "platform/os/ascii_case.h"
#include "platform/os/files.h"
#include "store/board_lock.h"
#include "store/nuv_record.h"

namespace {

// The first name under which Name can go into KeepDir without replacing a
// file there.
std::string FreeKeepName(BoardLock& Lock, const std::string& Name) {
    std::string Candidate = Name;
    for (unsigned N = 1; Lock.Changes().FileExists(Lock.Files().KeepDir + Candidate); ++N) {
        Candidate = AnswerFileVariant(Name, N);
    }
    return Candidate;
}

} // namespace

bool AnswerFileNameIsPlain(std::string_view Name) {
    // The file layer takes "\" as a separator too.
    return Name.size() >= 4 && Name.size() <= NuvInfoFileMax &&
           AsciiSameIgnoringCase(Name.substr(Name.size() - 4), ".USR") &&
           Name.find_first_of(std::string_view("/\\\0", 3)) == std::string_view::npos;
}

std::string AnswerFileVariant(std::string_view Name, unsigned N) {
    std::size_t Dot = Name.rfind('.');
    std::string_view Base = Name.substr(0, Dot);
    std::string_view Extension = Dot == std::string_view::npos ? "" : Name.substr(Dot);
    std::string Digits = std::to_string(N);
    std::size_t Keep = Base.size() > Digits.size() ? Base.size() - Digits.size() : 0;
    return std::string(Base.substr(0, Keep)) + Digits + std::string(Extension);
}

void DisposeInfoFile(BoardLock& Lock, std::string_view FileName, InfoFileDisposal Disposal) {
    std::string Name(FileName.substr(0, NuvInfoFileMax));
    const Board& B = Lock.Files();
    // The group's own moves and erasures count: a file moved to KeepDir by
    // this vote's validation is not there to be erased by its deletion.
    if (!AnswerFileNameIsPlain(Name) || !Lock.Changes().FileExists(B.DataDir + Name)) {
        return;
    }
    // The open proves the file can be used before it is moved or erased.
    PlatformFile File = FileOpen(B.DataDir + Name, FileMode::ReadOnly);
    FileClose(File);
    if (Disposal == InfoFileDisposal::Keep) {
        Lock.Changes().Move(B.DataDir + Name, B.KeepDir + FreeKeepName(Lock, Name));
    } else {
        Lock.Changes().Erase(B.DataDir + Name);
    }
}
