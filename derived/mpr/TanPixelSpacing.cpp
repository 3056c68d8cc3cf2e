/*
 * Streams the row spacing before the column spacing; the second is tried only when the first
 * succeeded, in both directions.
 */
#include "derived/mpr/TanPixelSpacing.h"

#include "derived/mpr/MprDataFields.h"

namespace ORN_vistrel {

using mpr_fields::ReadValue;
using mpr_fields::WriteValue;

bool TanPixelSpacing::Read(std::istream& in) { return ReadValue(in, FRow) && ReadValue(in, FColumn); }

bool TanPixelSpacing::Write(std::ostream& out) const { return WriteValue(out, FRow) && WriteValue(out, FColumn); }

}  // namespace ORN_vistrel
