/*
 * Keeps an image range valid and describes it as text. A setter for either end clamps to the
 * count, moves the other end along if the two would cross, then cuts the skip and rebuilds the
 * text. The skip must be cut before Rebuild, because the image count in the text depends on it.
 */
#include "print/range/TsgRangeSettings.h"

#include <algorithm>

namespace vistrel {

namespace {
int32_t Clamp(int32_t n, int32_t low, int32_t high) { return n < low ? low : (n > high ? high : n); }
}  // namespace

void TsgRangeSettings::Reset() {
  FLast = FCount > 0 ? FCount : 1;
  FFirst = 1;
  FSkip = 0;
}

void TsgRangeSettings::Init(int32_t count) {
  if (count <= 0) count = 1;
  FCount = FLast = count;
  FFirst = 1;
  FSkip = 0;
  Rebuild();
}

int32_t TsgRangeSettings::SetFirst(int32_t n) {
  n = Clamp(n, 1, FCount);
  if (FLast < n) FLast = n;
  FFirst = n;
  ClampSkip();
  Rebuild();
  return FFirst;
}

int32_t TsgRangeSettings::SetLast(int32_t n) {
  n = Clamp(n, 1, FCount);
  if (n < FFirst) FFirst = n;
  FLast = n;
  ClampSkip();
  Rebuild();
  return FLast;
}

int32_t TsgRangeSettings::SetSkip(int32_t n) {
  FSkip = n;
  ClampSkip();
  Rebuild();
  return FSkip;
}

void TsgRangeSettings::SetPrefix(const std::wstring& prefix) {
  if (!prefix.empty()) FPrefix = prefix;
}

int32_t TsgRangeSettings::GetImageCount() const {
  if (FSkip == 0) return FLast - FFirst + 1;
  return (FLast - FFirst) / (FSkip + 1) + 1;
}

void TsgRangeSettings::ClampSkip() {
  // Range 1 to 10 allows a skip of at most 10 - 1 - 1 = 8; equal or adjacent ends allow none.
  FSkip = std::min(FSkip, FLast - FFirst - 1);
  if (FSkip < 0) FSkip = 0;
}

void TsgRangeSettings::Rebuild() {
  const std::wstring first = std::to_wstring(FFirst);
  const std::wstring count = L" (" + std::to_wstring(GetImageCount()) + L")";
  if (FFirst == FLast) {
    FText = FPrefix + first + L" (1)";
  } else if (FSkip == 0) {
    FText = FPrefix + first + L"..." + std::to_wstring(FLast) + count;
  } else {
    const int32_t step = FSkip + 1;
    // The last image printed can lie before FLast: 2 to 9 with skip 3 gives 2 + (7 / 4) * 4 = 6.
    const int32_t lastHit = FFirst + ((FLast - FFirst) / step) * step;
    const int32_t second = std::min(FFirst + step, lastHit);
    if (second == lastHit)
      FText = FPrefix + first + L"..." + std::to_wstring(lastHit) + count;
    else
      FText = FPrefix + first + L", " + std::to_wstring(second) + L",..., " + std::to_wstring(lastHit) + count;
  }
}

}  // namespace vistrel
