// The locales FormatC, ReadC and the Unicode case mapping work in, made once by CForm.cpp; here
// with the maker given, so that a test can stand in for newlocale.
#pragma once

#include <locale.h>

namespace platform {

using NewLocale = locale_t (*)(int categories, const char* name, locale_t base);

// The C locale. newlocale fails for it only without memory: std::bad_alloc then, never the
// process's global locale (the desktop's form, and no valid argument of the *_l functions).
locale_t MakeCLocale(NewLocale make);

// C.UTF-8, or `c` where the C library lacks it (the C locale's mapping, which is ASCII's).
locale_t MakeUnicodeLocale(NewLocale make, locale_t c);

}  // namespace platform
