/*
 * Decodes text sets from length-prefixed UTF-16LE blocks and computes the size they encode to. A
 * set list walks its block and hands each nested block to a new set at its end. Both Loads append
 * to what is there; only Reload clears first. Sizes come from the texts held, so they can be
 * smaller than the lengths read.
 */
#include "print/overlay/StringSetBuffer.h"

#include <stdexcept>

#include "print/overlay/LengthPrefixedBlocks.h"

namespace ORN_image {

using blocks::BlockLength;
using blocks::WalkBlocks;

namespace {

uint64_t Utf16Units(const std::wstring& text) {
  uint64_t units = 0;
  for (wchar_t c : text) units += uint32_t(c) > 0xFFFF ? 2 : 1;
  return units;
}

}  // namespace

bool TanStringSetBuffer::Add(const wchar_t* text) {
  try {
    push_back(text ? std::wstring(text) : std::wstring());
    return true;
  } catch (...) {
    return false;
  }
}

const std::wstring& TanStringSetBuffer::GetText(size_t index) const {
  if (index >= size()) throw std::out_of_range("vector");
  return (*this)[index];
}

bool TanStringSetBuffer::Load(const uint8_t* bytes, size_t available) {
  try {
    uint32_t length = 0;
    if (!BlockLength(bytes, available, length)) return false;
    // An odd last byte is no UTF-16 unit and is ignored.
    const uint8_t* units = bytes + 4;
    const uint32_t count = length / 2;
    std::wstring text;
    uint32_t i = 0;
    while (i < count) {
      text.clear();
      bool ended = false;
      while (i < count) {
        uint32_t unit = uint32_t(units[2 * i]) | uint32_t(units[2 * i + 1]) << 8;
        ++i;
        if (unit == 0) {
          ended = true;
          break;
        }
        if (unit >= 0xD800 && unit <= 0xDBFF && i < count) {
          const uint32_t low = uint32_t(units[2 * i]) | uint32_t(units[2 * i + 1]) << 8;
          if (low >= 0xDC00 && low <= 0xDFFF) {
            // The units D83D and DE00 give 0x10000 + (0x3D << 10) + 0x200 = 0x1F600; a surrogate
            // without its partner is kept as it stands.
            unit = 0x10000 + ((unit - 0xD800) << 10) + (low - 0xDC00);
            ++i;
          }
        }
        text.push_back(wchar_t(unit));
      }
      if (!ended) return false;  // the text's NUL lies beyond its set
      // Texts are appended one by one, so those before an unended text stay in the set when Load
      // fails.
      push_back(text);
    }
    return true;
  } catch (...) {
    return false;
  }
}

uint64_t TanStringSetBuffer::Size() const {
  uint64_t size = 4;
  for (const std::wstring& text : *this) size += 2 * Utf16Units(text) + 2;
  return size;
}

TanStringSetBuffer& TanStringSetBufferCollection::InsertSet(size_t index) {
  // Callers pass size_t(-1) to append, as it is above the count.
  if (index > size()) index = size();
  // The reference holds only until the list next changes, since the vector may move its sets.
  return *insert(begin() + std::ptrdiff_t(index), TanStringSetBuffer());
}

const TanStringSetBuffer& TanStringSetBufferCollection::GetSet(size_t index) const {
  if (index >= size()) throw std::out_of_range("vector");
  return (*this)[index];
}

bool TanStringSetBufferCollection::Load(const uint8_t* bytes, size_t available) {
  try {
    uint32_t length = 0;
    if (!BlockLength(bytes, available, length)) return false;
    return WalkBlocks(bytes + 4, length, [this](const uint8_t* block, uint32_t blockBytes) {
      // WalkBlocks ignores this result, and a set that fails stays in the list, so the sets after
      // it keep their index.
      return InsertSet(size_t(-1)).Load(block, blockBytes);
    });
  } catch (...) {
    return false;
  }
}

bool TanStringSetBufferCollection::Reload(const uint8_t* bytes, size_t available) {
  Clear();
  return Load(bytes, available);
}

uint64_t TanStringSetBufferCollection::Size() const {
  uint64_t size = 4;
  for (const TanStringSetBuffer& set : *this) size += set.Size();
  return size;
}

}  // namespace ORN_image
