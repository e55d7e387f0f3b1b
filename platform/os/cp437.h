#pragma once
// Text from the board's files - code page 437, as DOS wrote it - in UTF-8,
// for a terminal or a reader that shows UTF-8. Bytes below 128 stay as they
// are.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

// Appends Size bytes at Bytes to Out in UTF-8.
void Cp437AppendUtf8(const std::uint8_t* Bytes, std::size_t Size, std::string& Out);
std::string Cp437ToUtf8(std::string_view Text);

// UTF-8 text typed at a UTF-8 terminal back in code page 437, as the board's
// files hold it; none when it is not UTF-8 or holds a character the code
// page lacks.
std::optional<std::string> Utf8ToCp437(std::string_view Text);

// Text that may mix UTF-8 (a Linux path) with code page 437 (a name from the
// board's files) for a UTF-8 terminal: each whole UTF-8 character stays, any
// other byte from 128 up becomes its code page 437 character.
std::string Cp437StrayToUtf8(std::string_view Text);
