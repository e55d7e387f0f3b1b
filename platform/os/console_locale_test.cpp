/*
 * Checks which of the three variables decides and which spellings of the codeset count as UTF-8.
 */
#include "platform/os/console_locale.h"

#include <gtest/gtest.h>

namespace {

TEST(ConsoleLocale, TheFirstSetVariableNamesTheCodeset) {
    struct Case {
        const char* LcAll;
        const char* LcCtype;
        const char* Lang;
        bool Utf8;
    };
    // UTF-16 and UTF-8x make sure that the whole codeset is compared, not just its beginning.
    const Case Cases[] = {
        {"en_US.UTF-8", nullptr, nullptr, true},
        {nullptr, nullptr, "de_DE.utf8@euro", true},
        {nullptr, "qq_QQ.Utf-8", "C", true},
        {"", "", "C.UTF-8", true},              // empty counts as unset
        {"C", "en_US.UTF-8", "C.UTF-8", false}, // LC_ALL wins
        {nullptr, "POSIX", "C.UTF-8", false},
        {nullptr, nullptr, "en_US", false}, // no codeset named
        {nullptr, nullptr, "en_US.ISO-8859-1", false},
        {nullptr, nullptr, "en_US.UTF-16", false},
        {nullptr, nullptr, "C.UTF-8x", false},
        {nullptr, nullptr, nullptr, false},
    };
    for (const Case& K : Cases) {
        // A std::string cannot be built from null, so an unset variable is traced as "-", which
        // also tells it from an empty one.
        SCOPED_TRACE(std::string(K.LcAll ? K.LcAll : "-") + "|" + (K.LcCtype ? K.LcCtype : "-") +
                     "|" + (K.Lang ? K.Lang : "-"));
        EXPECT_EQ(ConsoleLocaleUtf8(K.LcAll, K.LcCtype, K.Lang), K.Utf8);
    }
}

} // namespace
