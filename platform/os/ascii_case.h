#pragma once
// Letter case as DOS sees it: only the ASCII letters a to z have an upper
// case; every other byte, code page 437's letters among them, stays as it is.
#include <cstddef>
#include <string_view>

inline char AsciiUpper(char Ch) {
    return (Ch >= 'a' && Ch <= 'z') ? static_cast<char>(Ch - 'a' + 'A') : Ch;
}

// Whether A and B are the same name without regard to ASCII letter case.
inline bool AsciiSameIgnoringCase(std::string_view A, std::string_view B) {
    if (A.size() != B.size()) {
        return false;
    }
    for (std::size_t I = 0; I < A.size(); ++I) {
        if (AsciiUpper(A[I]) != AsciiUpper(B[I])) {
            return false;
        }
    }
    return true;
}
