/*
 * Picks a locale name and reduces its codeset to lower case without hyphens or underscores before
 * comparing it with "utf8".
 */
#include "platform/os/console_locale.h"

#include <cstdlib>
#include <string>
#include <string_view>

namespace {

char Lower(char Ch) {
    return Ch >= 'A' && Ch <= 'Z' ? static_cast<char>(Ch - 'A' + 'a') : Ch;
}

} // namespace

bool ConsoleLocaleUtf8(const char* LcAll, const char* LcCtype, const char* Lang) {
    std::string_view Name;
    for (const char* Value : {LcAll, LcCtype, Lang}) {
        if (Value != nullptr && *Value != '\0') {
            Name = Value;
            break;
        }
    }
    // With no variable set Name is empty, so no dot is found and the answer is false, as for "C".
    const std::size_t Dot = Name.find('.');
    if (Dot == std::string_view::npos) {
        return false;
    }
    std::string_view Codeset = Name.substr(Dot + 1);
    // Without an "@" the whole rest stays; "de_DE.UTF-8@euro" gives "UTF-8".
    Codeset = Codeset.substr(0, Codeset.find('@'));
    // "UTF-8", "utf8" and the like: case and the hyphen do not matter.
    std::string Plain;
    for (char Ch : Codeset) {
        if (Ch != '-' && Ch != '_') {
            Plain += Lower(Ch);
        }
    }
    return Plain == "utf8";
}

bool EnvironmentLocaleUtf8() {
    return ConsoleLocaleUtf8(std::getenv("LC_ALL"), std::getenv("LC_CTYPE"), std::getenv("LANG"));
}
