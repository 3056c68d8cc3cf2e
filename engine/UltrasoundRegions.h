// The Sequence of Ultrasound Regions of an image: rectangles of the picture, each with the
// physical size of a pixel step in its own units, so a measurement within a region of
// distances (centimetres both ways) is measured in mm although the image has no Pixel Spacing.
#pragma once

#include <cstdint>
#include <vector>

#include "dicom/elements/dataset/TanDDESet.h"

namespace ORN_dicom {
class iDDE;
}

namespace ORN_engine {

struct UltrasoundRegion {
  // Region Location Min X0, Min Y0, Max X1, Max Y1: the first and last pixel columns and rows
  // (0-based, both included).
  uint32_t MinX = 0, MinY = 0, MaxX = 0, MaxY = 0;
  int32_t UnitsX = 0, UnitsY = 0;  // Physical Units X and Y Direction: 3 centimetres
  double DeltaX = 0, DeltaY = 0;   // Physical Delta X and Y: the units of one pixel step
  // Whether the region gives distances in cm along both axes with steps that are usable.
  bool Centimetres() const;
  // Whether image point (u, v) lies within the region's pixels: pixel (i, j) covers [i, i+1) x [j, j+1).
  bool Holds(double u, double v) const;
};

// The regions of a data set in their order; items that lack the location, the units or the
// deltas, or whose location is not in order, are left out.
std::vector<UltrasoundRegion> ReadUltrasoundRegions(ORN_dicom::TanDDESet<ORN_dicom::iDDE>& set);

}  // namespace ORN_engine
