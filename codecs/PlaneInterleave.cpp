/*
 * Turns separate colour planes into RGB triplets, eight pixels at a time.
 */
#include "codecs/PlaneInterleave.h"

namespace ORN_image {
namespace {

inline void InterleaveBlock(const uint8_t* r, const uint8_t* g, const uint8_t* b, uint8_t* out) {
  for (int i = 0; i < 8; ++i) {
    out[3 * i] = r[i];
    out[3 * i + 1] = g[i];
    out[3 * i + 2] = b[i];
  }
}

}  // namespace

void InterleavePlanes(const uint8_t* planes, size_t n, uint8_t* destination) {
  const uint8_t* r = planes;
  const uint8_t* g = planes + n;
  const uint8_t* b = planes + 2 * n;
  if (n < 8) {
    for (size_t i = 0; i < n; ++i) {
      destination[3 * i] = r[i];
      destination[3 * i + 1] = g[i];
      destination[3 * i + 2] = b[i];
    }
    return;
  }
  size_t at = 0;
  for (; at + 8 <= n; at += 8) InterleaveBlock(r + at, g + at, b + at, destination + 3 * at);
  if (at < n) {
    // For n = 10 the loop covers pixels 0 to 7 and this block 2 to 9. Pixels 2 to 7 are written
    // twice from the same source, so the destination must not overlap the planes.
    const size_t last = n - 8;
    InterleaveBlock(r + last, g + last, b + last, destination + 3 * last);
  }
}

}  // namespace ORN_image
