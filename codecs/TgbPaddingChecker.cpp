/*
 * Replaces padding, and whatever lies beyond it, by the nearest real sample, for 16-bit samples of
 * either sign and for 8-bit ones. A first pass finds the extreme value and the replacement, and a
 * second one writes, which is why source and destination may be one buffer.
 */
#include "codecs/TgbPaddingChecker.h"

#include <cstring>

namespace {

template <class T>
void Replace(const uint8_t* source, uint8_t* destination, size_t count, bool lowEnd, int64_t p, int64_t t,
             int64_t T_) {
  auto get = [&](size_t i) {
    T v;
    std::memcpy(&v, source + i * sizeof(T), sizeof(T));
    return int64_t(v);
  };
  if (lowEnd) {
    // T_ doubles as the mark for no candidate found. With padding -2000 and samples -2048, -2000,
    // -1000 and 50, m is -2048 and r is -1000, so the first two become -1000.
    int64_t m = T_, r = T_;
    for (size_t i = 0; i < count; ++i) {
      const int64_t v = get(i);
      if (v < m) m = v;
      if (v > p && v < T_ && v < r) r = v;
    }
    if (m == p || r == T_) return;
    for (size_t i = 0; i < count; ++i) {
      const int64_t v = get(i);
      const T out = static_cast<T>(v <= p ? r : v);
      std::memcpy(destination + i * sizeof(T), &out, sizeof(T));
    }
  } else {
    // The mirror case: padding 4000 with samples 100, 3000, 4000 and 4095 turns the last two into
    // 3000.
    int64_t M = t, r = t;
    for (size_t i = 0; i < count; ++i) {
      const int64_t v = get(i);
      if (v > M) M = v;
      if (v < p && v > t && v > r) r = v;
    }
    if (M == p || r == t) return;
    for (size_t i = 0; i < count; ++i) {
      const int64_t v = get(i);
      const T out = static_cast<T>(v >= p ? r : v);
      std::memcpy(destination + i * sizeof(T), &out, sizeof(T));
    }
  }
}

}  // namespace

bool TgbPaddingChecker::Apply(const uint8_t* source, uint8_t* destination, size_t length) {
  try {
    if (source == nullptr || destination == nullptr) return true;
    if (FBitsAllocated == 16) {
      if (FSigned)
        Replace<int16_t>(source, destination, length / 2, FLowEnd, FPaddingValue, -32768, 32767);
      else
        Replace<uint16_t>(source, destination, length / 2, FLowEnd, FPaddingValue, 0, 65535);
    } else if (FBitsAllocated == 8) {
      Replace<uint8_t>(source, destination, length, FLowEnd, FPaddingValue, 0, 255);
    }
    return true;
  } catch (...) {
    return false;
  }
}
