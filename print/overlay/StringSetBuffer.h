// The texts of an overlay-text block: a set is a block of UTF-16LE texts, each ended by a NUL
// unit; a set list is a block of set blocks. The texts are kept as code points; sizes count
// UTF-16 units, so a character beyond the basic plane counts two.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace ORN_image {

// One set of texts, in order.
class TanStringSetBuffer : public std::vector<std::wstring> {
 public:
  // Appends the text (an empty one for null); false only when appending threw.
  bool Add(const wchar_t* text);
  // The text at the index; throws std::out_of_range("vector") past the end.
  const std::wstring& GetText(size_t index) const;
  // Reads one set block (length, then the texts) and appends its texts.
  bool Load(const uint8_t* bytes, size_t available);
  // Encoded size: 4 + per text 2 x units + 2.
  uint64_t Size() const;
};

// An ordered list of text sets.
class TanStringSetBufferCollection : public std::vector<TanStringSetBuffer> {
 public:
  void Clear() { clear(); }
  // Inserts an empty set before the index (clamped to the count) and returns it.
  TanStringSetBuffer& InsertSet(size_t index);
  // Checked access; throws std::out_of_range("vector").
  const TanStringSetBuffer& GetSet(size_t index) const;
  const TanStringSetBuffer& LastSet() const { return GetSet(empty() ? 0 : size() - 1); }
  // Reads a set list block and appends its sets.
  bool Load(const uint8_t* bytes, size_t available);
  bool Reload(const uint8_t* bytes, size_t available);
  uint64_t Size() const;
};

}  // namespace ORN_image
