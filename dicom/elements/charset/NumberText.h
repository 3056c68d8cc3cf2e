// What the IS and DS readers share: the first value of a number text.
#pragma once

#include <cstddef>
#include <cstring>
#include <utility>

namespace ORN_utility::number_text {

// The first value of a text (values are separated by "\"), blanks and control characters at
// both ends left out. A missing text reads as the empty text.
inline std::pair<const char*, const char*> FirstValue(const char* text) {
  if (!text) text = "";
  const char* begin = text;
  const char* end = std::strchr(text, '\\');
  if (!end) end = text + std::strlen(text);
  while (begin < end && static_cast<unsigned char>(*begin) <= ' ') ++begin;
  while (end > begin && static_cast<unsigned char>(end[-1]) <= ' ') --end;
  return {begin, end};
}

// Copies the number at the start of the first value of text into body (capacity characters and
// a closing NUL): a leading "-" (a "+" is dropped), then the characters keep(c) accepts, up to
// the first it refuses. True when the number had more characters than body holds.
template <size_t Capacity, class Keep>
bool KeepNumber(const char* text, char (&body)[Capacity + 1], Keep keep) {
  const auto [begin, end] = FirstValue(text);
  const char* p = begin;
  size_t n = 0;
  bool tooLong = false;
  if (p < end && (*p == '-' || *p == '+')) {
    if (*p == '-') body[n++] = '-';
    ++p;
  }
  for (; p < end && keep(*p); ++p) {
    if (n == Capacity) {
      tooLong = true;
      break;
    }
    body[n++] = *p;
  }
  body[n] = '\0';
  return tooLong;
}

}  // namespace ORN_utility::number_text
