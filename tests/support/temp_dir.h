#pragma once
// A fresh directory for a test, removed with everything in it afterwards.
#include <string>
#include <string_view>

struct TempDir {
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    // The directory with a trailing "/".
    const std::string& Path() const { return Root; }
    std::string operator/(std::string_view Name) const { return Root + std::string(Name); }

  private:
    std::string Root;
};

// Writes Bytes to Path (created or replaced) and reads a file back whole.
void WriteFileBytes(const std::string& Path, std::string_view Bytes);
std::string ReadFileBytes(const std::string& Path);
bool PathExists(const std::string& Path);
