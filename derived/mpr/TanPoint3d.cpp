/*
 * Streams x, y and z in that order; a read that fails midway keeps the coordinates already taken.
 */
#include "derived/mpr/TanPoint3d.h"

#include "derived/mpr/MprDataFields.h"

namespace ORN_vistrel {

using mpr_fields::ReadValue;
using mpr_fields::WriteValue;

bool TanPoint3d::Read(std::istream& in) { return ReadValue(in, FX) && ReadValue(in, FY) && ReadValue(in, FZ); }

bool TanPoint3d::Write(std::ostream& out) const {
  return WriteValue(out, FX) && WriteValue(out, FY) && WriteValue(out, FZ);
}

}  // namespace ORN_vistrel
