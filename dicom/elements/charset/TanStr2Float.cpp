#include "dicom/elements/charset/TanStr2Float.h"

#include <charconv>
#include <cstring>
#include <stdexcept>

#include "dicom/elements/charset/NumberText.h"

namespace ORN_utility {

TanStr2Float::TanStr2Float(const char* text) {
  bool point = false, exponent = false, sign = false;
  // "1,5" is not 15: a character that cannot belong to the number ends it.
  FTooLong = number_text::KeepNumber<kCapacity>(text, FBody, [&](char c) {
    if (c >= '0' && c <= '9') return true;
    if (c == '.' && !point) return point = true;
    if ((c == 'e' || c == 'E') && !exponent) return exponent = true;
    if ((c == '-' || c == '+') && !sign) return sign = true;
    return false;
  });
}

long double TanStr2Float::ToFloat() const {
  const size_t n = std::strlen(FBody);
  if (n == 0 && !FTooLong) return 0;
  long double value = 0;
  const auto [ptr, ec] = std::from_chars(FBody, FBody + n, value);
  if (FTooLong || ec != std::errc() || ptr != FBody + n) {
    throw std::invalid_argument("'" + std::string(FBody) + "' is not a valid floating point value");
  }
  return value;
}

}  // namespace ORN_utility
