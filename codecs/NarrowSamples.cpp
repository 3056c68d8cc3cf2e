/*
 * Cuts the stored bits out of each 16-bit sample and rescales them in integer arithmetic.
 */
#include "codecs/NarrowSamples.h"

namespace ORN_image {

void NarrowSamples(const uint8_t* source, size_t count, int32_t bitsStored, int32_t highBit, uint8_t* destination) {
  // An impossible bit layout leaves the destination untouched.
  if (bitsStored < 1 || bitsStored > 16 || highBit + 1 < bitsStored || highBit > 15) return;
  const uint32_t shift = uint32_t(highBit + 1 - bitsStored);
  const uint32_t top = (1u << bitsStored) - 1;
  for (size_t i = 0; i < count; ++i) {
    const uint32_t raw = uint32_t(source[2 * i]) | uint32_t(source[2 * i + 1]) << 8;
    const uint32_t v = (raw >> shift) & top;
    // Adding top before dividing rounds to nearest: 12 bits, v = 2048 gives 1048575 / 8190 = 128.
    destination[i] = uint8_t((v * 255u * 2u + top) / (2u * top));
  }
}

}  // namespace ORN_image
