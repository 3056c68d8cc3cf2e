// The grey of a modality value under the linear window, as a picture's pixels need it: what
// floor(LinearWindow(v) + 0.5) within [0, 255] gives, without the formula's division and
// branches per pixel. The grey rises with the value (each step of the formula keeps the
// order), so it is the count of the 255 lowest values that reach each grey at or below the
// value, found here from a guess along the window's slope.
#pragma once

#include <algorithm>
#include <cstdint>

namespace ORN_engine::mpr {

class GreyLevels {
 public:
  GreyLevels(double centre, double width);

  // The grey of a value that is not NaN.
  int Of(float v) const {
    const int g = int(std::clamp(v * slope_ + offset_, 0.0f, 255.0f));
    if (lowest_[g] <= v && v < lowest_[g + 1]) return g;
    return int(std::upper_bound(lowest_ + 1, lowest_ + 256, v) - (lowest_ + 1));
  }

  // A row of a picture: each value's grey (255 less it when inverse) as an opaque 0xAARRGGBB
  // pixel, black for NaN; eight at a time where AVX2 is in use (Avx2.h).
  void Pixels(const float* values, int count, bool inverse, uint32_t* out) const;

 private:
  // The lowest float whose grey is g or more: -infinity for 0, infinity for none and for 256.
  float lowest_[257];
  float slope_ = 0, offset_ = 0;
};

}  // namespace ORN_engine::mpr
