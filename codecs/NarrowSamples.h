// 16-bit colour samples brought to 8 bits for display: the stored bits (highBit down to
// highBit + 1 - bitsStored) of each little-endian sample, scaled so that 0 stays 0 and the
// largest stored value becomes 255, rounded to the nearest level. `destination` may be
// `source` (each byte is written after the two it comes from are read). Writes `count` bytes.
#pragma once

#include <cstddef>
#include <cstdint>

namespace ORN_image {

void NarrowSamples(const uint8_t* source, size_t count, int32_t bitsStored, int32_t highBit, uint8_t* destination);

}  // namespace ORN_image
