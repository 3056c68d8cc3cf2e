// Overlay planes (group 60xx): one-bit graphics stored in an image or a presentation state,
// placed over the image at their origin.
#pragma once

#include <cstdint>
#include <vector>

#include "dicom/elements/dataset/TanDDESet.h"

namespace ORN_dicom {
class iDDE;
}

namespace ORN_engine {

struct OverlayPlane {
  uint16_t Group = 0x6000;
  int32_t Rows = 0, Columns = 0;
  int32_t OriginRow = 1, OriginColumn = 1;  // image pixel (1-based) of the plane's first bit
  std::vector<uint8_t> Bits;                // the frame's plane row by row, 8 bits a byte, lowest first
  // A plane kept in a bit of the pixel data's samples (retired, still in archives): that bit;
  // its Bits are taken from the decoded frame. -1 for a plane of Overlay Data.
  int32_t BitPosition = -1;
  bool Bit(size_t i) const { return ((Bits[i / 8] >> (i % 8)) & 1u) != 0; }
  // Whether the plane covers image pixel (column, row), both 0-based.
  bool Covers(int32_t column, int32_t row) const {
    const int32_t c = column - (OriginColumn - 1), r = row - (OriginRow - 1);
    return c >= 0 && r >= 0 && c < Columns && r < Rows && Bit(size_t(r) * size_t(Columns) + size_t(c));
  }
};

// The graphic overlay planes of a data set (the repeating groups 6000 to 601E) for a frame
// (0-based) of the image: a plane of several frames gives the frame's own bits, counted from
// its Image Frame Origin; planes without data, of a region of interest, or that do not reach
// the frame are left out.
std::vector<OverlayPlane> ReadOverlayPlanes(ORN_dicom::TanDDESet<ORN_dicom::iDDE>& set, int32_t frame);

// The graphic planes an image keeps in the pixel data's samples (no Overlay Data, Overlay Bits
// Allocated above 1): their size, origin and Overlay Bit Position, Bits still empty.
std::vector<OverlayPlane> ReadPixelDataOverlayPlanes(ORN_dicom::TanDDESet<ORN_dicom::iDDE>& set);
// Takes the bits of such a plane from a frame's samples (little-endian, `bytesPerSample` 1 or
// 2): plane pixel (r, c) is the bit of image pixel (r, c) moved by the origin, 0 off the image.
void TakeBitsFromSamples(OverlayPlane& plane, const uint8_t* samples, int bytesPerSample, int32_t columns,
                         int32_t rows);

}  // namespace ORN_engine
