#include "engine/mpr/GreyLevels.h"

#include <cfloat>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>

#include "engine/Renderer.h"
#include "engine/mpr/Avx2.h"

#if defined(__x86_64__)
#include <immintrin.h>
#endif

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

constexpr uint32_t kBlack = 0xFF000000u;
uint32_t Pixel(int grey) { return kBlack | uint32_t(grey) * 0x010101u; }

#if defined(__x86_64__)
// Pixels eight at a time: the guess along the slope and its two limits from the table; a block
// where a guess misses (rare: only next to a limit) is left to Of. Gives the pixels done.
__attribute__((target("avx2"))) int PixelsAvx2(const float* lowest, float slope, float offset, const float* values,
                                               int count, bool inverse, uint32_t* out) {
  const __m256 s = _mm256_set1_ps(slope), o = _mm256_set1_ps(offset);
  const __m256 zero = _mm256_setzero_ps(), top = _mm256_set1_ps(255.0f);
  const __m256i black = _mm256_set1_epi32(int(kBlack)), spread = _mm256_set1_epi32(0x010101);
  const __m256i white = _mm256_set1_epi32(255);
  int x = 0;
  for (; x + 8 <= count; x += 8) {
    const __m256 v = _mm256_loadu_ps(values + x);
    const __m256 nan = _mm256_cmp_ps(v, v, _CMP_UNORD_Q);
    if (_mm256_movemask_ps(nan) == 0xFF) {  // outside the volume
      _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + x), black);
      continue;
    }
    // As Of: the product, then the sum (no fused multiply-add), clamped (NaN gives 0).
    const __m256 guess = _mm256_min_ps(_mm256_max_ps(_mm256_add_ps(_mm256_mul_ps(v, s), o), zero), top);
    __m256i g = _mm256_cvttps_epi32(guess);
    const __m256 low = _mm256_i32gather_ps(lowest, g, 4), high = _mm256_i32gather_ps(lowest + 1, g, 4);
    const __m256 hit = _mm256_and_ps(_mm256_cmp_ps(low, v, _CMP_LE_OQ), _mm256_cmp_ps(v, high, _CMP_LT_OQ));
    if (_mm256_movemask_ps(_mm256_or_ps(hit, nan)) != 0xFF) return x;
    if (inverse) g = _mm256_sub_epi32(white, g);
    const __m256i pixels = _mm256_or_si256(black, _mm256_mullo_epi32(g, spread));
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + x),
                        _mm256_blendv_epi8(pixels, black, _mm256_castps_si256(nan)));
  }
  return x;
}
#endif
}  // namespace

GreyLevels::GreyLevels(double centre, double width) {
  auto grey = [&](float v) { return std::clamp(int(std::floor(LinearWindow(v, centre, width) + 0.5)), 0, 255); };
  lowest_[0] = -std::numeric_limits<float>::infinity();
  lowest_[256] = std::numeric_limits<float>::infinity();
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

void GreyLevels::Pixels(const float* values, int count, bool inverse, uint32_t* out) const {
  int x = 0;
  while (x < count) {
#if defined(__x86_64__)
    if (Avx2InUse()) x += PixelsAvx2(lowest_, slope_, offset_, values + x, count - x, inverse, out + x);
#endif
    // One at a time: the rest of the row, or the block of eight that the guesses missed.
    for (const int end = std::min(count, x + 8); x < end; ++x) {
      const float v = values[x];
      out[x] = std::isnan(v) ? kBlack : Pixel(inverse ? 255 - Of(v) : Of(v));
    }
  }
}

}  // namespace ORN_engine::mpr
