// Copies a text into a fixed UTF-16 field of the engine's records: encoded as UTF-16 (wide
// characters are UTF-32 here), cut so that the field keeps its terminating zero and never
// at half a surrogate pair, zero-filled behind.
#pragma once

#include <cstddef>
#include <cstring>
#include <string>

inline void CopyUtf16Field(char16_t* field, size_t capacity, const std::wstring& text) {
  std::memset(field, 0, capacity * sizeof(char16_t));
  if (capacity == 0) return;
  size_t used = 0;
  for (wchar_t c : text) {
    auto code = static_cast<uint32_t>(c);
    if (code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) code = 0xFFFD;
    const size_t units = code > 0xFFFF ? 2 : 1;
    if (used + units > capacity - 1) break;
    if (units == 2) {
      code -= 0x10000;
      field[used++] = char16_t(0xD800 + (code >> 10));
      field[used++] = char16_t(0xDC00 + (code & 0x3FF));
    } else {
      field[used++] = char16_t(code);
    }
  }
}

template <size_t N>
void CopyUtf16Field(char16_t (&field)[N], const std::wstring& text) {
  CopyUtf16Field(field, N, text);
}
