/*
 * Collects the one-bit graphic planes of a data set's overlay groups as `OverlayPlane` values
 * whose bits are packed row by row, lowest bit first. Planes with their own data element come out
 * of `ReadOverlayPlanes` complete, cut to the requested frame. Planes kept in spare bits of the
 * pixel samples take two steps: `ReadPixelDataOverlayPlanes` returns their geometry and bit
 * position with no bits filled in, then `TakeBitsFromSamples` fills them from the samples. A group
 * with a data element is handled by the first path only, so no group comes out of both.
 */
#include "engine/OverlayPlane.h"

#include <algorithm>
#include <exception>
#include <string>

#include "dicom/elements/element/iDDE.h"

using ORN_dicom::iDDE;
using ORN_dicom::TanDDESet;

namespace ORN_engine {
namespace {

// Elements of the overlay group, added to the group's tag.
constexpr uint32_t kOverlayRows = 0x0010u, kOverlayColumns = 0x0011u, kOverlayFrames = 0x0015u,
                   kOverlayType = 0x0040u, kOverlayOrigin = 0x0050u, kImageFrameOrigin = 0x0051u,
                   kOverlayBitsAllocated = 0x0100u, kOverlayBitPosition = 0x0102u, kOverlayData = 0x3000u;
// Planes larger than this are no overlays a workstation draws (and no size overflows).
constexpr uint64_t kMaxPlaneBits = uint64_t(1) << 26;

// The result is wider than the stored 16 bits, so a caller can pass -1 as a fallback that no
// stored value equals.
int32_t UShortOf(TanDDESet<iDDE>& set, uint32_t tag, int32_t fallback) {
  iDDE* e = set.Find(tag);
  uint16_t v = 0;
  return e != nullptr && e->GetUShortAt(v, 0) ? int32_t(v) : fallback;
}

// For numbers stored as text: `std::stoi` skips leading blanks and stops at the first character
// after the digits. Text without a number, or one out of range, throws and gives the fallback.
int32_t IntOf(TanDDESet<iDDE>& set, uint32_t tag, int32_t fallback) {
  iDDE* e = set.Find(tag);
  if (e == nullptr) return fallback;
  try {
    return std::stoi(e->GetString());
  } catch (const std::exception&) {
    return fallback;
  }
}

}  // namespace

// `frame` counts from 0. A group that fails a check is skipped alone; the others are still read.
std::vector<OverlayPlane> ReadOverlayPlanes(TanDDESet<iDDE>& set, int32_t frame) {
  std::vector<OverlayPlane> out;
  for (uint32_t group = 0x6000; group <= 0x601E; group += 2) {
    const uint32_t g = group << 16;
    iDDE* data = set.Find(g | kOverlayData);
    if (data == nullptr) continue;
    OverlayPlane plane;
    plane.Group = uint16_t(group);
    plane.Rows = UShortOf(set, g | kOverlayRows, 0);
    plane.Columns = UShortOf(set, g | kOverlayColumns, 0);
    if (plane.Rows <= 0 || plane.Columns <= 0) continue;
    // Only one-bit planes of the overlay data element are graphics (bit position 0, bits 1).
    if (UShortOf(set, g | kOverlayBitsAllocated, 1) != 1 || UShortOf(set, g | kOverlayBitPosition, 0) != 0) continue;
    iDDE* type = set.Find(g | kOverlayType);
    if (type != nullptr && type->GetString().rfind("R", 0) == 0) continue;  // a region of interest
    if (iDDE* origin = set.Find(g | kOverlayOrigin)) {
      int16_t row = 1, column = 1;
      // The origin is taken only when both values can be read, so a half-read pair never moves the
      // plane.
      if (origin->GetShortAt(row, 0) && origin->GetShortAt(column, 1)) plane.OriginRow = row, plane.OriginColumn = column;
    }
    const int32_t frames = std::max(1, IntOf(set, g | kOverlayFrames, 1));
    const int32_t first = std::max(1, UShortOf(set, g | kImageFrameOrigin, 1));
    // A plane of one frame (and no frame origin) belongs to every frame of the image.
    int32_t own = 0;
    if (frames > 1 || set.Find(g | kImageFrameOrigin) != nullptr) {
      // The frame origin counts from 1. With first = 3 and frames = 4, frame 2 gives own = 0 and
      // frame 6 gives own = 4, which is past the last plane.
      own = frame + 1 - first;
      if (own < 0 || own >= frames) continue;
    }
    const uint64_t bits = uint64_t(plane.Rows) * uint64_t(plane.Columns);
    if (bits > kMaxPlaneBits) continue;
    const uint64_t start = bits * uint64_t(own);
    const uint64_t length = data->GetLength();
    const unsigned char* bytes = data->GetData();
    // Planes follow each other without padding to a byte. For 3 x 3 bits and own = 1, start is 9
    // and (9 + 9 + 7) / 8 = 3 bytes must be present.
    if (bytes == nullptr || (start + bits + 7) / 8 > length) continue;
    plane.Bits.assign(size_t((bits + 7) / 8), 0);
    // Bits are packed from the least significant bit of each byte up, planes one after another.
    for (uint64_t i = 0; i < bits; ++i) {
      const uint64_t b = start + i;
      if ((bytes[b / 8] >> (b % 8)) & 1u) plane.Bits[size_t(i / 8)] |= uint8_t(1u << (i % 8));
    }
    out.push_back(std::move(plane));
  }
  return out;
}

std::vector<OverlayPlane> ReadPixelDataOverlayPlanes(TanDDESet<iDDE>& set) {
  std::vector<OverlayPlane> out;
  for (uint32_t group = 0x6000; group <= 0x601E; group += 2) {
    const uint32_t g = group << 16;
    if (set.Find(g | kOverlayData) != nullptr) continue;  // a plane of its own data
    OverlayPlane plane;
    plane.Group = uint16_t(group);
    plane.Rows = UShortOf(set, g | kOverlayRows, 0);
    plane.Columns = UShortOf(set, g | kOverlayColumns, 0);
    // The fallback 0 drops a group that doesn't state its allocated bits, whereas
    // `ReadOverlayPlanes` assumes 1.
    const int32_t allocated = UShortOf(set, g | kOverlayBitsAllocated, 0);
    plane.BitPosition = UShortOf(set, g | kOverlayBitPosition, -1);
    // Position 15 is the highest bit `TakeBitsFromSamples` can reach, as it reads at most two
    // bytes per sample.
    if (plane.Rows <= 0 || plane.Columns <= 0 || allocated <= 1 || plane.BitPosition < 0 || plane.BitPosition > 15)
      continue;
    if (uint64_t(plane.Rows) * uint64_t(plane.Columns) > kMaxPlaneBits) continue;
    iDDE* type = set.Find(g | kOverlayType);
    if (type != nullptr && type->GetString().rfind("R", 0) == 0) continue;  // a region of interest
    if (iDDE* origin = set.Find(g | kOverlayOrigin)) {
      int16_t row = 1, column = 1;
      if (origin->GetShortAt(row, 0) && origin->GetShortAt(column, 1)) plane.OriginRow = row, plane.OriginColumn = column;
    }
    out.push_back(std::move(plane));
  }
  return out;
}

// `samples` must hold rows x columns single values without row padding, two-byte ones low byte
// first, with the overlay bits still in them.
void TakeBitsFromSamples(OverlayPlane& plane, const uint8_t* samples, int bytesPerSample, int32_t columns,
                         int32_t rows) {
  plane.Bits.assign((size_t(plane.Rows) * size_t(plane.Columns) + 7) / 8, 0);
  for (int32_t r = 0; r < plane.Rows; ++r) {
    const int32_t line = r + plane.OriginRow - 1;
    if (line < 0 || line >= rows) continue;
    for (int32_t c = 0; c < plane.Columns; ++c) {
      const int32_t column = c + plane.OriginColumn - 1;
      if (column < 0 || column >= columns) continue;
      const size_t at = (size_t(line) * size_t(columns) + size_t(column)) * size_t(bytesPerSample);
      const uint32_t sample = bytesPerSample == 1 ? samples[at] : uint32_t(samples[at] | (samples[at + 1] << 8));
      if ((sample >> plane.BitPosition) & 1u) {
        // The target index uses the plane's own width, which may differ from the image's.
        const size_t i = size_t(r) * size_t(plane.Columns) + size_t(c);
        plane.Bits[i / 8] |= uint8_t(1u << (i % 8));
      }
    }
  }
}

}  // namespace ORN_engine
