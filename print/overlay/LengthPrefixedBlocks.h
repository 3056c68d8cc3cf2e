// The length-prefixed blocks of an overlay-text block: a 32-bit little-endian length counting
// the bytes after itself, then the contents (nested blocks or texts). Shared by the readers of
// its parts only.
#pragma once

#include <cstddef>
#include <cstdint>

namespace ORN_image::blocks {

inline uint32_t ReadLength(const uint8_t* bytes) {
  return uint32_t(bytes[0]) | uint32_t(bytes[1]) << 8 | uint32_t(bytes[2]) << 16 | uint32_t(bytes[3]) << 24;
}

// The length of a block at the bytes when the block fits the available count, else false.
inline bool BlockLength(const uint8_t* bytes, size_t available, uint32_t& length) {
  if (bytes == nullptr || available < 4) return false;
  length = ReadLength(bytes);
  return length <= available - 4;
}

// Walks the blocks of a list: each block's own length must fit what is left of the list. The
// result of loading one block is not looked at: a set or layout that fails keeps what it read.
template <typename LoadOne>
bool WalkBlocks(const uint8_t* list, uint32_t length, LoadOne loadOne) {
  uint32_t offset = 0;
  while (offset < length) {
    uint32_t inner = 0;
    if (!BlockLength(list + offset, length - offset, inner)) return false;
    const uint32_t blockBytes = inner + 4;
    loadOne(list + offset, blockBytes);
    offset += blockBytes;
  }
  return true;
}

}  // namespace ORN_image::blocks
