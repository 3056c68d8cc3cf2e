/*
 * Streams the first position, then the count, with no check of its own that the count is not
 * negative.
 */
#include "derived/mpr/TanSourceImageIndxes.h"

#include "derived/mpr/MprDataFields.h"

namespace ORN_vistrel {

using mpr_fields::ReadValue;
using mpr_fields::WriteValue;

bool TanSourceImageIndxes::Read(std::istream& in) { return ReadValue(in, FFirst) && ReadValue(in, FCount); }

bool TanSourceImageIndxes::Write(std::ostream& out) const { return WriteValue(out, FFirst) && WriteValue(out, FCount); }

}  // namespace ORN_vistrel
