#include "print/overlay/ScreenInfoHandler.h"

#include <stdexcept>

namespace ORN_image {

namespace {

uint32_t ReadLength(const uint8_t* bytes) {
  return uint32_t(bytes[0]) | uint32_t(bytes[1]) << 8 | uint32_t(bytes[2]) << 16 | uint32_t(bytes[3]) << 24;
}

// The length of a block at the bytes when the block fits the available count, else false.
bool BlockLength(const uint8_t* bytes, size_t available, uint32_t& length) {
  if (bytes == nullptr || available < 4) return false;
  length = ReadLength(bytes);
  return length <= available - 4;
}

uint64_t Utf16Units(const std::wstring& text) {
  uint64_t units = 0;
  for (wchar_t c : text) units += uint32_t(c) > 0xFFFF ? 2 : 1;
  return units;
}

// Walks the blocks of a list: each block's own length must fit what is left of the list.
template <typename LoadOne>
bool WalkBlocks(const uint8_t* list, uint32_t length, LoadOne loadOne) {
  uint32_t offset = 0;
  while (offset < length) {
    uint32_t inner = 0;
    if (!BlockLength(list + offset, length - offset, inner)) return false;
    const uint32_t blockBytes = inner + 4;
    if (!loadOne(list + offset, blockBytes)) return false;
    offset += blockBytes;
  }
  return true;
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
    if (length % 2 != 0) return false;  // a half UTF-16 unit: the block is damaged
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
            unit = 0x10000 + ((unit - 0xD800) << 10) + (low - 0xDC00);
            ++i;
          }
        }
        text.push_back(wchar_t(unit));
      }
      if (!ended) return false;  // the text's NUL lies beyond its set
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
  if (index > size()) index = size();
  return *insert(begin() + std::ptrdiff_t(index), TanStringSetBuffer());
}

TanStringSetBuffer& TanStringSetBufferCollection::GetSet(size_t index) {
  if (index >= size()) throw std::out_of_range("vector");
  return (*this)[index];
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

TanDicomScreenInfoHandler::TanDicomScreenInfoHandler() {
  resize(5);
  back().Add(nullptr);
}

std::wstring TanDicomScreenInfoHandler::GetName() const { return LastSet().GetText(0); }

bool TanDicomScreenInfoHandlerCollection::Load(const uint8_t* bytes, size_t available) {
  try {
    uint32_t length = 0;
    if (!BlockLength(bytes, available, length)) return false;
    return WalkBlocks(bytes + 4, length, [this](const uint8_t* block, uint32_t blockBytes) {
      emplace_back();
      return back().Reload(block, blockBytes);
    });
  } catch (...) {
    return false;
  }
}

uint64_t TanDicomScreenInfoHandlerCollection::Size() const {
  uint64_t size = 4;
  for (const TanDicomScreenInfoHandler& layout : *this) size += layout.Size();
  return size;
}

TanScreenInfoHandler::TanScreenInfoHandler() { Reset(); }

void TanScreenInfoHandler::Reset() {
  Clear();
  FScreenInfos.clear();
  FLoadedSize = 0;
  TanStringSetBuffer& labels = InsertSet(size_t(-1));
  for (int i = 0; i < 4; ++i) labels.Add(nullptr);
  InsertSet(size_t(-1)).Add(nullptr);
}

bool TanScreenInfoHandler::Load(const uint8_t* bytes, size_t available) {
  try {
    Reset();
    uint32_t total = 0;
    if (!BlockLength(bytes, available, total)) return false;
    if (total == 0) {
      FLoadedSize = 4;
      return true;
    }
    const uint8_t* inner = bytes + 4;
    if (!FScreenInfos.Load(inner, total)) return false;
    // The layout list's own length gives where the own sets start; it fitted inside the total.
    const uint32_t layoutBytes = ReadLength(inner) + 4;
    Clear();
    if (!TanStringSetBufferCollection::Load(inner + layoutBytes, total - layoutBytes)) return false;
    FLoadedSize = uint64_t(total) + 4;
    return true;
  } catch (...) {
    return false;
  }
}

uint64_t TanScreenInfoHandler::Size() const {
  return 4 + FScreenInfos.Size() + TanStringSetBufferCollection::Size();
}

}  // namespace ORN_image
