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

}  // namespace ORN_engine
