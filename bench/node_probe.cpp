// quorix-bench-node: the door itself, with two probes for the voting
// benchmark. It counts the write calls and bytes that go to the caller's
// line (the device QUORIX_COM1 names) and, when the program ends, appends
// "LONGEST-LOCK-WAIT-US LINE-WRITES LINE-BYTES" as a line to the file
// QUORIX_BENCH_REPORT names. Everything else is the door as it ships.
#include <cstdint>
#include <cstdlib>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include "platform/os/exit_chain.h"
#include "shell/entry.h"
#include "store/node_lock.h"

namespace {

dev_t LineDevice = 0;
bool LineKnown = false;
std::uint64_t LineWrites = 0;
std::uint64_t LineBytes = 0;

void Report() {
    const char* Path = std::getenv("QUORIX_BENCH_REPORT");
    if (Path == nullptr) {
        return;
    }
    std::string Line = std::to_string(NodeLockLongestWaitUs()) + " " + std::to_string(LineWrites) +
                       " " + std::to_string(LineBytes) + "\n";
    int Fd = ::open(Path, O_WRONLY | O_CREAT | O_APPEND, 0644);
    if (Fd >= 0) {
        ::syscall(SYS_write, Fd, Line.data(), Line.size());
        ::close(Fd);
    }
}

} // namespace

// Every write of the door passes here on its way to the kernel.
extern "C" ssize_t write(int Fd, const void* Data, size_t Size) {
    ssize_t Put = ::syscall(SYS_write, Fd, Data, Size);
    struct stat Info {};
    if (LineKnown && ::fstat(Fd, &Info) == 0 && S_ISCHR(Info.st_mode) &&
        Info.st_rdev == LineDevice) {
        ++LineWrites;
        LineBytes += Put > 0 ? static_cast<std::uint64_t>(Put) : 0;
    }
    return Put;
}

int main(int Argc, char** Argv) {
    struct stat Info {};
    const char* Line = std::getenv("QUORIX_COM1");
    if (Line != nullptr && ::stat(Line, &Info) == 0) {
        LineDevice = Info.st_rdev;
        LineKnown = true;
    }
    std::atexit(Report);
    Halt(QuorixMain(Argc, Argv));
}
