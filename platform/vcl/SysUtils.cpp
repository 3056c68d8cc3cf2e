/*
 * Converts text to and from integers, floating-point numbers and times, and compares, trims and
 * changes the case of byte strings. Parsing is done by the Try functions, and the throwing and
 * fallback forms only decide what a failure means. Float parsing depends on the shared
 * `FormatSettings`, so the decimal separator must be taken from the locale after the process
 * locale is set and before such texts are read.
 */
#include "platform/vcl/SysUtils.h"
#include "platform/vcl/LocaleSeparator.h"

#include <cctype>
#include <clocale>
#include <cmath>
#include <cstdlib>
#include <ctime>
#include <limits>

#include "platform/core/Clock.h"
#include "platform/text/CForm.h"

TFormatSettings FormatSettings;

void TakeDecimalSeparatorFromLocale() {
  const std::lconv* numbers = std::localeconv();
  const char* point = numbers != nullptr ? numbers->decimal_point : nullptr;
  // Only a single ASCII character qualifies, since the setting is compared with one char at a
  // time. An empty or multibyte separator falls back to a point.
  const bool single = point != nullptr && point[0] != 0 && point[1] == 0 && static_cast<unsigned char>(point[0]) < 0x80;
  FormatSettings.DecimalSeparator = single ? point[0] : '.';
}

namespace {

// Only ASCII letters change. Bytes of accented letters pass through, so `SameText` tells their
// cases apart.
char Upper(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 32) : c; }
char Lower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c + 32) : c; }
// Control characters count as blank too. The cast matters where char is signed: bytes from 0x80 up
// would be negative and be trimmed.
bool Blank(char c) { return static_cast<unsigned char>(c) <= 32; }

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  c = Upper(c);
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

}  // namespace

bool SameText(const System::AnsiString& a, const System::AnsiString& b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (Upper(a[i]) != Upper(b[i])) return false;
  return true;
}

System::AnsiString UpperCase(const System::AnsiString& text) {
  System::AnsiString out = text;
  for (char& c : out) c = Upper(c);
  return out;
}

System::AnsiString LowerCase(const System::AnsiString& text) {
  System::AnsiString out = text;
  for (char& c : out) c = Lower(c);
  return out;
}

System::AnsiString TrimLeft(const System::AnsiString& text) {
  size_t b = 0;
  while (b < text.size() && Blank(text[b])) ++b;
  return text.substr(b);
}

System::AnsiString TrimRight(const System::AnsiString& text) {
  size_t e = text.size();
  while (e > 0 && Blank(text[e - 1])) --e;
  return text.substr(0, e);
}

System::AnsiString Trim(const System::AnsiString& text) { return TrimLeft(TrimRight(text)); }

// Accepts leading spaces, a sign, then decimal digits or hexadecimal after "$", "x" or "0x": "
// -$1F" gives -31. Trailing spaces fail like any other non-digit, and `value` is written only on
// success.
bool TryStrToInt(const System::AnsiString& text, int32_t& value) {
  size_t i = 0;
  while (i < text.size() && text[i] == ' ') ++i;
  bool negative = false;
  if (i < text.size() && (text[i] == '-' || text[i] == '+')) negative = text[i++] == '-';
  int base = 10;
  if (i < text.size() && text[i] == '$') {
    base = 16;
    ++i;
  } else if (i < text.size() && Upper(text[i]) == 'X') {
    base = 16;
    ++i;
  } else if (i + 1 < text.size() && text[i] == '0' && Upper(text[i + 1]) == 'X') {
    base = 16;
    i += 2;
  }
  // Rejects an empty text and a lone sign or prefix.
  if (i == text.size()) return false;
  uint64_t magnitude = 0;
  for (; i < text.size(); ++i) {
    const int d = base == 16 ? HexDigit(text[i]) : (std::isdigit(static_cast<unsigned char>(text[i])) ? text[i] - '0' : -1);
    if (d < 0) return false;
    magnitude = magnitude * static_cast<uint64_t>(base) + static_cast<uint64_t>(d);
    // Checking after every digit keeps the 64-bit accumulator from overflowing on long input.
    if (magnitude > 0xFFFFFFFFull) return false;
  }
  // Hexadecimal may give the whole 32 bits (as Val does); decimal must fit a signed int.
  if (base == 16) {
    // The upper half of the range turns negative: "$FFFFFFFF" gives -1.
    const auto bits = static_cast<uint32_t>(magnitude);
    value = negative ? -static_cast<int32_t>(bits) : static_cast<int32_t>(bits);
    return true;
  }
  // The negative side reaches one further: "-2147483648" is accepted and "2147483648" is not. The
  // negation below runs in 64 bits because that magnitude does not fit a positive int32_t.
  const uint64_t limit = negative ? 0x80000000ull : 0x7FFFFFFFull;
  if (magnitude > limit) return false;
  value = negative ? static_cast<int32_t>(-static_cast<int64_t>(magnitude)) : static_cast<int32_t>(magnitude);
  return true;
}

int32_t StrToInt(const System::AnsiString& text) {
  int32_t value = 0;
  if (!TryStrToInt(text, value)) throw EConvertError("'" + text + "' is not a valid integer value");
  return value;
}

int32_t StrToIntDef(const System::AnsiString& text, int32_t fallback) {
  int32_t value = 0;
  return TryStrToInt(text, value) ? value : fallback;
}

System::AnsiString IntToStr(int64_t value) { return std::to_string(value); }

bool TryStrToFloat(const System::AnsiString& text, double& value) {
  const System::AnsiString trimmed = Trim(text);
  if (trimmed.empty()) return false;
  // Rewritten into the C form, which reads the same in every process locale.
  std::string c;
  for (char ch : trimmed) {
    // The separator is tested first, so a point or comma passes only when it is the configured
    // one. With a comma set, "1,5" becomes "1.5" and "1.5" is refused; grouping characters are not
    // accepted.
    if (ch == FormatSettings.DecimalSeparator) {
      c += '.';
    } else if (ch == '.' || ch == ',' || ch == ' ') {
      return false;
    } else if (std::isdigit(static_cast<unsigned char>(ch)) || ch == '+' || ch == '-' || ch == 'e' || ch == 'E') {
      c += ch;
    } else {
      return false;
    }
  }
  return platform::ReadWholeC(c, value);
}

double StrToFloatDef(const System::AnsiString& text, double fallback) {
  double value = 0;
  return TryStrToFloat(text, value) ? value : fallback;
}

TDateTime Now() {
  const std::tm local = platform::LocalTimeNow();
  // Days from 1899-12-30 to the local calendar date (a proleptic Gregorian day count).
  auto dayCount = [](int year, int month0, int day) {
    const long y = year - (month0 < 2 ? 1 : 0);
    const long m = (month0 + 9) % 12;
    return 365 * y + y / 4 - y / 100 + y / 400 + (m * 306 + 5) / 10 + (day - 1);
  };
  const long days = dayCount(local.tm_year + 1900, local.tm_mon, local.tm_mday) - dayCount(1899, 11, 30);
  // The time of day is the fraction of a day: 18:00:00 is 64800 of 86400 seconds, or 0.75.
  return static_cast<double>(days) + (local.tm_hour * 3600 + local.tm_min * 60 + local.tm_sec) / 86400.0;
}

System::AnsiString TimeToStr(TDateTime time) {
  // The absolute value keeps the fraction usable for negative times: -1.75 and 1.75 both mean
  // 18:00:00.
  const double fraction = std::fabs(time - std::trunc(time));
  // Rounding can reach 86400 just before midnight; the remainder turns that into 0 instead of an
  // hour of 24.
  int seconds = static_cast<int>(std::lround(fraction * 86400.0)) % 86400;
  std::tm t{};
  t.tm_hour = seconds / 3600;
  t.tm_min = seconds / 60 % 60;
  t.tm_sec = seconds % 60;
  char text[64];
  // %X follows the time format of the current C locale. strftime returns 0 if the text does not
  // fit, which gives an empty string.
  const size_t n = std::strftime(text, sizeof text, "%X", &t);
  return System::AnsiString(text, n);
}
