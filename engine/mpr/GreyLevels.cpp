#include "engine/mpr/GreyLevels.h"

#include <cfloat>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>

#include "engine/Renderer.h"

namespace ORN_engine::mpr {

namespace {
// Floats as unsigned keys in the order of their values (the sign bit flips the rest).
uint32_t KeyOf(float v) {
  uint32_t u;
  std::memcpy(&u, &v, sizeof u);
  return (u & 0x80000000u) ? ~u : u | 0x80000000u;
}
float FloatOf(uint32_t key) {
  const uint32_t u = (key & 0x80000000u) ? key & 0x7FFFFFFFu : ~key;
  float v;
  std::memcpy(&v, &u, sizeof v);
  return v;
}
}  // namespace

GreyLevels::GreyLevels(double centre, double width) {
  auto grey = [&](float v) { return std::clamp(int(std::floor(LinearWindow(v, centre, width) + 0.5)), 0, 255); };
  lowest_[0] = -std::numeric_limits<float>::infinity();
  for (int g = 1; g < 256; ++g) {
    // The lowest finite float of grey g or more, by halving the keys between the extremes.
    uint32_t low = KeyOf(-FLT_MAX), high = KeyOf(FLT_MAX);
    if (grey(FLT_MAX) < g) {
      lowest_[g] = std::numeric_limits<float>::infinity();
      continue;
    }
    while (low < high) {
      const uint32_t middle = low + (high - low) / 2;
      if (grey(FloatOf(middle)) >= g) high = middle;
      else low = middle + 1;
    }
    lowest_[g] = FloatOf(low);
  }
  if (width > 1) {
    slope_ = float(255 / (width - 1));
    offset_ = float(128 - (centre - 0.5) * 255 / (width - 1));
  }
}

}  // namespace ORN_engine::mpr
