// Appending 16- and 32-bit values to a byte vector in little-endian order, as Windows file
// formats (bitmaps, version resources) store them.
#pragma once

#include <cstdint>
#include <vector>

namespace platform {

inline void PutLittleEndian16(std::vector<uint8_t>& out, uint32_t v) {
  out.push_back(static_cast<uint8_t>(v));
  out.push_back(static_cast<uint8_t>(v >> 8));
}

inline void PutLittleEndian32(std::vector<uint8_t>& out, uint32_t v) {
  PutLittleEndian16(out, v & 0xFFFF);
  PutLittleEndian16(out, v >> 16);
}

}  // namespace platform
