/*
 * Streams the plane as one record, with position, orientation, spacing, thickness and location in
 * that order; the first failure ends the chain.
 */
#include "derived/mpr/TanImagePlane.h"

#include "derived/mpr/MprDataFields.h"

namespace ORN_vistrel {

using mpr_fields::ReadValue;
using mpr_fields::WriteValue;

TanImagePlane::TanImagePlane() {
  // These pointers aim into this same object, so a member-wise copy would still refer to the
  // source's parts.
  FPosition = &FPositionPart;
  FOrientation = &FOrientationPart;
  FPixelSpacing = &FSpacingPart;
}

bool TanImagePlane::Read(std::istream& in) {
  return FPositionPart.Read(in) && FOrientationPart.Read(in) && FSpacingPart.Read(in) && ReadValue(in, FThickness) &&
         ReadValue(in, FLocation);
}

bool TanImagePlane::Write(std::ostream& out) const {
  return FPositionPart.Write(out) && FOrientationPart.Write(out) && FSpacingPart.Write(out) &&
         WriteValue(out, FThickness) && WriteValue(out, FLocation);
}

}  // namespace ORN_vistrel
