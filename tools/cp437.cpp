#include "tools/cp437.h"

#include <iconv.h>

std::string Cp437ToUtf8(std::string_view Text) {
    static iconv_t Converter = iconv_open("UTF-8", "CP437");
    if (Converter == reinterpret_cast<iconv_t>(-1)) {
        return std::string(Text);
    }
    std::string In(Text);
    // Every code page 437 character takes at most three bytes in UTF-8.
    std::string Out(In.size() * 3, '\0');
    char* InAt = In.data();
    std::size_t InLeft = In.size();
    char* OutAt = Out.data();
    std::size_t OutLeft = Out.size();
    iconv(Converter, nullptr, nullptr, nullptr, nullptr);
    while (InLeft > 0 &&
           iconv(Converter, &InAt, &InLeft, &OutAt, &OutLeft) == static_cast<std::size_t>(-1)) {
        // No mapping for this byte: it is shown as "?".
        ++InAt;
        --InLeft;
        *OutAt++ = '?';
        --OutLeft;
    }
    Out.resize(Out.size() - OutLeft);
    return Out;
}
