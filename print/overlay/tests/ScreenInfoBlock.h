// Builds overlay-text blocks for tests: sets, layouts and the whole block, as the engine writes
// them (32-bit little-endian lengths, UTF-16LE texts ended by NUL units).
#pragma once

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

namespace print_test {

using Bytes = std::vector<uint8_t>;

inline void PutLength(Bytes& out, uint32_t length) {
  for (int i = 0; i < 4; ++i) out.push_back(uint8_t(length >> (8 * i)));
}

// Sized once and filled: an insert after the length's pushes, inlined, makes gcc 12 warn of a
// read from an empty region inside std::vector (a false positive).
inline Bytes Block(const Bytes& inner) {
  Bytes out(4 + inner.size());
  for (int i = 0; i < 4; ++i) out[size_t(i)] = uint8_t(inner.size() >> (8 * i));
  std::copy(inner.begin(), inner.end(), out.begin() + 4);
  return out;
}

inline Bytes Concat(const std::vector<Bytes>& parts) {
  Bytes out;
  for (const Bytes& part : parts) out.insert(out.end(), part.begin(), part.end());
  return out;
}

// A set block of UTF-16 texts (code units given as a u16string).
inline Bytes SetBlock(const std::vector<std::u16string>& texts) {
  Bytes inner;
  for (const std::u16string& text : texts) {
    for (char16_t unit : text) {
      inner.push_back(uint8_t(unit));
      inner.push_back(uint8_t(unit >> 8));
    }
    inner.push_back(0);
    inner.push_back(0);
  }
  return Block(inner);
}

inline Bytes ListBlock(const std::vector<Bytes>& blocks) { return Block(Concat(blocks)); }

// A layout: four corner sets and the name set.
inline Bytes LayoutBlock(const std::vector<std::vector<std::u16string>>& corners, const std::u16string& name) {
  std::vector<Bytes> sets;
  for (const auto& corner : corners) sets.push_back(SetBlock(corner));
  sets.push_back(SetBlock({name}));
  return ListBlock(sets);
}

inline Bytes ScreenInfoBlock(const std::vector<Bytes>& layouts, const std::vector<std::u16string>& labels,
                             const std::u16string& svg) {
  return Block(Concat({ListBlock(layouts), ListBlock({SetBlock(labels), SetBlock({svg})})}));
}

}  // namespace print_test
