#pragma once
// What the fuzz targets link in place of platform/exit_chain.cpp: a stop of
// the door (a run-time error stop or a Halt) throws FuzzStop instead of
// ending the process, so the target unwinds every open file and lock and goes
// on with the next input. A stop is the door's designed answer to a bad
// file; only a crash or a sanitizer report is a finding.
#include <cstdint>
#include <string>
#include <string_view>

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
