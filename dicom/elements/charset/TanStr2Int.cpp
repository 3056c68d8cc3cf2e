#include "dicom/elements/charset/TanStr2Int.h"

#include <charconv>
#include <cstring>

#include "dicom/elements/charset/NumberText.h"

namespace ORN_utility {

// Only the first value, up to its first non-digit: keeping every digit of the text read "1\2" as
// 12 and "1.9" as 19, plainly wrong numbers.
TanStr2Int::TanStr2Int(const char* text) {
  FTooLong = number_text::KeepNumber<kCapacity>(text, FBody, [](char c) { return c >= '0' && c <= '9'; });
}

int32_t TanStr2Int::ToInt() const {
  if (FTooLong) return 0;
  const char* end = FBody + std::strlen(FBody);
  int32_t value = 0;
  const auto [ptr, ec] = std::from_chars(FBody, end, value);
  return ec == std::errc() && ptr == end ? value : 0;
}

}  // namespace ORN_utility
