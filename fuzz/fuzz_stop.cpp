/*
 * Replaces the door's two ways to halt with ones that throw, and supplies the scratch directory,
 * file writer and property check the targets share.
 */
#include "fuzz/fuzz_stop.h"

#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <unistd.h>

#include "platform/os/exit_chain.h"

namespace {

void StopHalt(int Code) {
    // The exit chain runs before the throw, as the next input is handled in this same process.
    RunExitProcedures();
    throw FuzzStop{Code};
}

void StopHaltWithReport(int Code, std::string_view, std::string_view) {
    RunExitProcedures();
    throw FuzzStop{Code};
}

// Swapped in while the program starts, before libFuzzer hands over the
// first input.
[[maybe_unused]] const bool Swapped = [] {
    HaltOps = {.Halt = StopHalt, .HaltWithReport = StopHaltWithReport};
    return true;
}();

} // namespace

const std::string& FuzzScratchDir() {
    static const std::string Dir = [] {
        const char* Tmp = std::getenv("TMPDIR");
        std::string Template =
            std::string(Tmp != nullptr && *Tmp != 0 ? Tmp : "/tmp") + "/quorix-fuzz-XXXXXX";
        const char* Made = ::mkdtemp(Template.data());
        // Being current lets the "./" directories of the fuzz configuration lead here.
        FuzzCheck(Made != nullptr && ::chdir(Made) == 0, "scratch directory");
        return std::string(Made) + "/";
    }();
    return Dir;
}

void FuzzWriteFile(const std::string& Path, const std::uint8_t* Data, std::size_t Size) {
    // O_TRUNC keeps the tail of a longer earlier input out of a shorter one.
    const int Fd = ::open(Path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    FuzzCheck(Fd >= 0, "open a scratch file");
    std::size_t Done = 0;
    while (Done < Size) {
        // write may take fewer bytes than asked, so the loop goes on from Done.
        const ssize_t N = ::write(Fd, Data + Done, Size - Done);
        FuzzCheck(N > 0, "write a scratch file");
        Done += static_cast<std::size_t>(N);
    }
    ::close(Fd);
}

void FuzzWriteFile(const std::string& Path, std::string_view Text) {
    FuzzWriteFile(Path, reinterpret_cast<const std::uint8_t*>(Text.data()), Text.size());
}

void FuzzCheck(bool Holds, const char* What) {
    if (!Holds) {
        std::fprintf(stderr, "property broken: %s\n", What);
        // An abort rather than a FuzzStop, which FuzzRunsToEnd would catch and count as an
        // ordinary stop.
        std::abort();
    }
}
