// The stored values a grey image pads with: Pixel Padding Value alone, or the range from it to
// Pixel Padding Range Limit. Both are read as 16-bit values of the pixels' representation (US or
// SS); a missing or unreadable Pixel Padding Value means no padding.
#pragma once

#include <algorithm>
#include <cstdint>
#include <exception>

#include "components/tagbook/TagNames.h"
#include "dicom/elements/dataset/TanDDESet.h"
#include "dicom/elements/element/iDDE.h"

namespace ORN_dicom {

inline bool ReadPixelPaddingRange(TanDDESet<iDDE>& set, bool signedPixels, int32_t& low, int32_t& high) {
  auto stored = [&](uint32_t tag, int32_t& out) {
    iDDE* e = set.Find(tag);
    uint16_t v = 0;
    try {
      if (e == nullptr || !e->GetUShortAt(v, 0)) return false;
    } catch (const std::exception&) {
      return false;  // a value that is no 16-bit number
    }
    out = signedPixels ? int32_t(int16_t(v)) : int32_t(v);
    return true;
  };
  int32_t value = 0, limit = 0;
  if (!stored(tag::PixelPaddingValue, value)) return false;
  if (!stored(tag::PixelPaddingRangeLimit, limit)) limit = value;
  low = std::min(value, limit);
  high = std::max(value, limit);
  return true;
}

}  // namespace ORN_dicom
