/*
 * Formats and reads numbers, compares ASCII text and maps letters independently of the process's
 * locale. Two locale objects, made at first use, carry this: the *_l functions take one as an
 * argument, while FormatC, whose vsnprintf takes none, switches the calling thread to the C locale
 * for the length of the call.
 */
#include "platform/text/CForm.h"

#include <locale.h>
#include <wctype.h>

#include <cerrno>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>

#include "platform/text/CFormLocales.h"

namespace platform {

locale_t MakeCLocale(NewLocale make) {
  const locale_t made = make(LC_ALL_MASK, "C", static_cast<locale_t>(0));
  if (made == static_cast<locale_t>(0)) throw std::bad_alloc();
  return made;
}

locale_t MakeUnicodeLocale(NewLocale make, locale_t c) {
  const locale_t made = make(LC_ALL_MASK, "C.UTF-8", static_cast<locale_t>(0));
  return made != static_cast<locale_t>(0) ? made : c;
}

namespace {

// Made once, never freed: newlocale's objects are safe to share between threads. A C locale
// that could not be made is tried again at the next call.
locale_t CLocale() {
  static const locale_t c = MakeCLocale(::newlocale);
  return c;
}

locale_t UnicodeLocale() {
  // A fallback to the C locale is kept for the life of the process; letters outside ASCII then map
  // to themselves.
  static const locale_t u = MakeUnicodeLocale(::newlocale, CLocale());
  return u;
}

// The C locale on this thread for as long as it lives; the thread's own afterwards.
class CLocaleOnThread {
 public:
  // uselocale changes the calling thread only and returns what was set before, so other threads
  // keep their separator while this one formats.
  CLocaleOnThread() : previous_(::uselocale(CLocale())) {}
  ~CLocaleOnThread() { ::uselocale(previous_); }
  CLocaleOnThread(const CLocaleOnThread&) = delete;
  CLocaleOnThread& operator=(const CLocaleOnThread&) = delete;

 private:
  locale_t previous_;
};

}  // namespace

std::string FormatC(const char* format, ...) {
  const CLocaleOnThread c;
  char small[128];
  va_list args;
  va_start(args, format);
  const int n = std::vsnprintf(small, sizeof small, format, args);
  va_end(args);
  if (n < 0) return {};
  // n is the full length without the closing zero, so 127 characters still fit here and 128 need
  // the second pass.
  if (size_t(n) < sizeof small) return std::string(small, size_t(n));
  std::string text(size_t(n) + 1, '\0');
  // The first pass used up args, so the list has to be started again.
  va_start(args, format);
  std::vsnprintf(text.data(), text.size(), format, args);
  va_end(args);
  text.resize(size_t(n));
  return text;
}

double ReadC(const char* text, char** end) { return ::strtod_l(text, end, CLocale()); }

bool ReadWholeC(std::string_view text, double& value) {
  // A string_view need not end in a zero, which strtod requires.
  const std::string whole(text);
  char* end = nullptr;
  // strtod sets errno on a range error but does not clear it on success, so an old ERANGE would
  // refuse a good number.
  errno = 0;
  const double read = ReadC(whole.c_str(), &end);
  if (end == whole.c_str() || errno == ERANGE) return false;
  while (*end == ' ' || *end == '\t') ++end;
  // Compared with the size and not with a zero byte, so a zero inside the text is refused as well.
  if (end != whole.c_str() + whole.size()) return false;
  value = read;
  return true;
}

int CompareAsciiText(std::string_view a, std::string_view b) {
  const size_t n = a.size() < b.size() ? a.size() : b.size();
  for (size_t i = 0; i < n; ++i) {
    // Unsigned, so that bytes above 127 sort after the letters where char is signed.
    const int x = static_cast<unsigned char>(AsciiLower(a[i])), y = static_cast<unsigned char>(AsciiLower(b[i]));
    if (x != y) return x - y;
  }
  return a.size() < b.size() ? -1 : a.size() > b.size() ? 1 : 0;
}

std::string ErrorTextC(int error) { return ::strerror_l(error, CLocale()); }

wchar_t UnicodeUpper(wchar_t c) { return static_cast<wchar_t>(::towupper_l(static_cast<wint_t>(c), UnicodeLocale())); }
wchar_t UnicodeLower(wchar_t c) { return static_cast<wchar_t>(::towlower_l(static_cast<wint_t>(c), UnicodeLocale())); }

}  // namespace platform
