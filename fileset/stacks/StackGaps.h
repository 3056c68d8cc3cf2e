// Where a series of parallel slices was split into stacks because slices are missing: the
// stacks follow one line of positions, the next starting whole steps further on than one.
#pragma once

#include <cstdint>
#include <vector>

#include "dicom/entities/records/TanSeriesIE.h"

namespace ORN_dicom {

struct TStackGap {
  int32_t StackBefore = 0, StackAfter = 0;  // indexes of the stacks either side in the series
  int32_t ImageBefore = 0, ImageAfter = 0;  // instance numbers of the images either side
  int32_t Missing = 0;                      // slices missing
  // Slice locations (mm along the slices' normal) of the first and the last missing slice.
  double From = 0, To = 0;
};

// The gaps between consecutive stacks of the series; none for a series of one stack, for
// stacks of frames, and for stacks that do not continue each other's line (other
// orientations, other steps, localizers).
std::vector<TStackGap> StackGapsOf(const TanSeriesIE& series);

}  // namespace ORN_dicom
