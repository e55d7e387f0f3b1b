/*
 * Gives a test its own directory for as long as a TempDir lives, with helpers to write and read
 * files byte for byte. Setup and file errors throw, so a test stops at the cause.
 */
#include "tests/support/temp_dir.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>

TempDir::TempDir() {
    std::string Pattern = (std::filesystem::temp_directory_path() / "quorix-XXXXXX").string();
    // mkdtemp replaces the six X's inside Pattern itself, so afterwards Pattern holds the real
    // name.
    if (mkdtemp(Pattern.data()) == nullptr) {
        throw std::runtime_error("mkdtemp failed");
    }
    Root = Pattern + "/";
}

TempDir::~TempDir() {
    // The overload taking an error code reports failed removals there instead of throwing out of
    // the destructor.
    std::error_code Ignored;
    std::filesystem::remove_all(Root, Ignored);
}

void WriteFileBytes(const std::string& Path, std::string_view Bytes) {
    std::ofstream Out(Path, std::ios::binary | std::ios::trunc);
    Out.write(Bytes.data(), static_cast<std::streamsize>(Bytes.size()));
    if (!Out) {
        throw std::runtime_error("cannot write " + Path);
    }
}

std::string ReadFileBytes(const std::string& Path) {
    std::ifstream In(Path, std::ios::binary);
    if (!In) {
        throw std::runtime_error("cannot read " + Path);
    }
    return {std::istreambuf_iterator<char>(In), std::istreambuf_iterator<char>()};
}

bool PathExists(const std::string& Path) {
    return std::filesystem::exists(Path);
}
