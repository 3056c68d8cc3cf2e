/*
 * Streams the width before the centre in both directions; the centre is tried only after the width
 * succeeds.
 */
#include "derived/mpr/TanWindowLevel.h"

#include "derived/mpr/MprDataFields.h"

namespace ORN_vistrel {

using mpr_fields::ReadValue;
using mpr_fields::WriteValue;

bool TanWindowLevel::Read(std::istream& in) { return ReadValue(in, FWidth) && ReadValue(in, FCenter); }

bool TanWindowLevel::Write(std::ostream& out) const { return WriteValue(out, FWidth) && WriteValue(out, FCenter); }

}  // namespace ORN_vistrel
