/*
 * Turns the ultrasound region sequence of a data set into plain rectangles with units and pixel
 * steps. The three small readers turn a missing element or a throwing conversion into false, so
 * one bad item costs only itself. Units and steps are stored unjudged; Centimetres decides later
 * whether distances can be taken from them.
 */
#include "engine/UltrasoundRegions.h"

#include <cmath>
#include <exception>

#include "components/tagbook/TagNames.h"
#include "dicom/elements/dataset/TanDDEItemValue.h"
#include "dicom/elements/dataset/TanTags.h"
#include "dicom/elements/element/iDDE.h"

using ORN_dicom::iDDE;
using ORN_dicom::TanDDESet;

namespace ORN_engine {
namespace {

constexpr int32_t kCentimetres = 3;
// More regions than this are no ultrasound image's; the rest are left out.
constexpr uint32_t kMaxRegions = 64;

// The first value of an element; false when it is missing or not of the kind asked for.
bool ULongOf(TanDDESet<iDDE>& set, uint32_t tag, uint32_t& out) {
  iDDE* e = set.Find(tag);
  try {
    return e != nullptr && e->GetULongAt(out, 0);
  } catch (const std::exception&) {
    return false;
  }
}

// Reads through a 16-bit temporary, so `out` keeps its former value on failure.
bool UShortOf(TanDDESet<iDDE>& set, uint32_t tag, int32_t& out) {
  iDDE* e = set.Find(tag);
  uint16_t v = 0;
  try {
    if (e == nullptr || !e->GetUShortAt(v, 0)) return false;
  } catch (const std::exception&) {
    return false;
  }
  out = v;
  return true;
}

bool DoubleOf(TanDDESet<iDDE>& set, uint32_t tag, double& out) {
  iDDE* e = set.Find(tag);
  try {
    return e != nullptr && e->GetDoubleAt(out, 0);
  } catch (const std::exception&) {
    return false;
  }
}

}  // namespace

bool UltrasoundRegion::Centimetres() const {
  // The finite test is needed because an infinite step would pass the comparison with zero.
  return UnitsX == kCentimetres && UnitsY == kCentimetres && std::isfinite(DeltaX) && std::isfinite(DeltaY) &&
         DeltaX > 0 && DeltaY > 0;
}

bool UltrasoundRegion::Holds(double u, double v) const {
  // The last pixel reaches to its far edge: columns 10 to 19 hold u from 10 to 20, both ends
  // included. Adding 1 after the conversion to double keeps the largest uint32_t from wrapping to
  // 0.
  return u >= double(MinX) && u <= double(MaxX) + 1 && v >= double(MinY) && v <= double(MaxY) + 1;
}

std::vector<UltrasoundRegion> ReadUltrasoundRegions(TanDDESet<iDDE>& set) {
  std::vector<UltrasoundRegion> out;
  iDDE* sequence = set.Find(tag::SequenceOfUltrasoundRegions);
  auto* items = sequence != nullptr ? sequence->ValueAs<ORN_dicom::TanDDESequenceValue>() : nullptr;
  if (items == nullptr) return out;
  ORN_dicom::TanItems view(*items);
  // The limit counts items looked at, so skipped ones use it up too.
  for (uint32_t i = 0; i < view.Count() && i < kMaxRegions; ++i) {
    TanDDESet<iDDE>* item = nullptr;
    try {
      item = view.Item(i);
    } catch (const std::exception&) {
      continue;
    }
    if (item == nullptr) continue;
    UltrasoundRegion r;
    if (!ULongOf(*item, tag::RegionLocationMinX0, r.MinX) || !ULongOf(*item, tag::RegionLocationMinY0, r.MinY) ||
        !ULongOf(*item, tag::RegionLocationMaxX1, r.MaxX) || !ULongOf(*item, tag::RegionLocationMaxY1, r.MaxY) ||
        !UShortOf(*item, tag::PhysicalUnitsXDirection, r.UnitsX) ||
        !UShortOf(*item, tag::PhysicalUnitsYDirection, r.UnitsY) || !DoubleOf(*item, tag::PhysicalDeltaX, r.DeltaX) ||
        !DoubleOf(*item, tag::PhysicalDeltaY, r.DeltaY))
      continue;
    // Equal bounds pass, being a region one pixel wide or high.
    if (r.MinX > r.MaxX || r.MinY > r.MaxY) continue;
    out.push_back(r);
  }
  return out;
}

}  // namespace ORN_engine
