#pragma once
// Whether the local screen shows UTF-8, told by the locale variables alone:
// the first of LC_ALL, LC_CTYPE and LANG that is set and not empty names the
// locale, and its codeset (after the ".", before any "@") says UTF-8 or not.
// The locale need not be installed: the terminal shows what it was set up for.

// Null stands for a variable that is not set.
bool ConsoleLocaleUtf8(const char* LcAll, const char* LcCtype, const char* Lang);

// The same, told by this process's own environment.
bool EnvironmentLocaleUtf8();
