// The number of a DS text, read leniently: the first value of the text (up to "\"), blanks
// around it ignored, a leading "+" dropped, then the characters that can belong to a decimal
// number (digits, the first ".", the first "e" or "E", the first sign after the first
// character) up to the first one that cannot. The decimal separator is "." whatever the
// locale. Made on the caller's stack and used at once.
#pragma once

#include <string>

namespace ORN_utility {

class TanStr2Float {
 public:
  explicit TanStr2Float(const char* text);
  explicit TanStr2Float(const std::string& text) : TanStr2Float(text.c_str()) {}

  // 0 for an empty text. Throws std::invalid_argument "'<text>' is not a valid floating point
  // value" when the kept text is no number ("-", ".", "e5", "1e") or longer than kCapacity.
  long double ToFloat() const;

  // A DS value may have 16 characters, but common writers print every digit of a double
  // ("-0.70710678118654757", 20 characters) and other readers take such values as they stand.
  // Read up to 64 characters: cut at 16, an orientation or a position read as 0 and a series
  // fell apart into one stack per image; the bound still refuses a value of megabytes after
  // reading 64 of its characters.
  static constexpr size_t kCapacity = 64;

 private:
  char FBody[kCapacity + 1] = {};
  bool FTooLong = false;
};

}  // namespace ORN_utility
