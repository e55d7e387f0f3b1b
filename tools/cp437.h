#pragma once
// Text from the board's files - code page 437, as DOS wrote it - for a Linux
// terminal or a JSON reader.
#include <string>
#include <string_view>

// The same characters in UTF-8 (glibc's iconv does the mapping).
std::string Cp437ToUtf8(std::string_view Text);
