#pragma once
// What the fuzz targets swap in for the door's end (HaltOps of
// platform/os/exit_chain.h) before the first input: a stop of the door (a
// run-time error stop or a Halt) runs the exit chain and throws FuzzStop
// instead of ending the process, so the target unwinds every open file and lock and goes
// on with the next input. A stop is the door's designed answer to a bad
// file; only a crash or a sanitizer report is a finding.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>

struct FuzzStop {
    int Code = 0;
};

// A scratch directory made once per process and made current, for the
// targets that hand the door a file by name.
const std::string& FuzzScratchDir();
// Writes Size bytes at Data as the whole file Path.
void FuzzWriteFile(const std::string& Path, const std::uint8_t* Data, std::size_t Size);
void FuzzWriteFile(const std::string& Path, std::string_view Text);
// A check of a property the door promises; a failure aborts, which libFuzzer
// reports as a crash with the input that caused it.
void FuzzCheck(bool Holds, const char* What);

// Runs Step and tells whether it ran to its end: false when the door stopped
// inside it, which for most inputs is the answer it was built to give.
template <class F> bool FuzzRunsToEnd(F&& Step) {
    try {
        std::forward<F>(Step)();
    } catch (const FuzzStop&) {
        return false;
    }
    return true;
}
// Writes Size bytes at Data as the scratch file Name and runs Read, which
// reads it: whether Read ran to its end.
template <class F>
bool FuzzFileRunsToEnd(std::string_view Name, const std::uint8_t* Data, std::size_t Size,
                       F&& Read) {
    FuzzWriteFile(FuzzScratchDir() + std::string(Name), Data, Size);
    return FuzzRunsToEnd(std::forward<F>(Read));
}
