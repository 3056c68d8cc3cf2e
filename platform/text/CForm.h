// Numbers and letters in the C form, whatever locale the process runs under.
//
// Qt takes the desktop's locale into the process (setlocale(LC_ALL, "")), and with it printf's
// and strtod's decimal separator ("58,775" under de_DE) and the C library's case mapping
// (towupper('i') is U+0130 under tr_TR). Every number another program reads (DICOM values,
// records, job documents, ini files) is written and read through FormatC and ReadC, and the
// program's own keys, names, sections, file names and DICOM code strings compare by ASCII case.
// Free texts a user reads or types (descriptions, names in a list) take Unicode's own mapping,
// never Turkish's or another language's special cases. The C library's error texts stay English.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace platform {

// printf's text of the arguments with '.' as the decimal point and no grouping.
std::string FormatC(const char* format, ...) __attribute__((format(printf, 1, 2)));

// strtod in the C locale: the number at the start of text (blanks before it skipped) and, in
// *end when given, the first character after it (text itself when there is none).
double ReadC(const char* text, char** end = nullptr);

// The whole of text (blanks around it allowed) as a number in the C form; false, value left as
// it was, for a text that is empty, holds anything else or overflows.
bool ReadWholeC(std::string_view text, double& value);

template <class C>
constexpr C AsciiUpper(C c) {
  return c >= C('a') && c <= C('z') ? C(c - C('a') + C('A')) : c;
}
template <class C>
constexpr C AsciiLower(C c) {
  return c >= C('A') && c <= C('Z') ? C(c - C('A') + C('a')) : c;
}

template <class C>
std::basic_string<C> AsciiUppercase(std::basic_string<C> text) {
  for (C& c : text) c = AsciiUpper(c);
  return text;
}
template <class C>
std::basic_string<C> AsciiLowercase(std::basic_string<C> text) {
  for (C& c : text) c = AsciiLower(c);
  return text;
}

// Equal but for the case of ASCII letters.
template <class C>
constexpr bool SameAsciiText(std::basic_string_view<C> a, std::basic_string_view<C> b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (AsciiLower(a[i]) != AsciiLower(b[i])) return false;
  return true;
}
inline bool SameAsciiText(std::string_view a, std::string_view b) { return SameAsciiText<char>(a, b); }
inline bool SameAsciiText(std::wstring_view a, std::wstring_view b) { return SameAsciiText<wchar_t>(a, b); }

// strcasecmp's order: below, equal to or above zero, ASCII letters compared in lower case and
// every unit as an unsigned number.
int CompareAsciiText(std::string_view a, std::string_view b);

// The C library's text of an errno value in the C locale (English, as the system's own texts
// are), not in the desktop's language: strerror's "Keine Berechtigung" under de_DE.
std::string ErrorTextC(int error);

// Unicode's simple case mapping of one character (as in the C.UTF-8 locale), the same under
// every desktop locale.
wchar_t UnicodeUpper(wchar_t c);
wchar_t UnicodeLower(wchar_t c);

}  // namespace platform
