/*
 * Streams the eight numbers, then the text with its NUL.
 */
#include "derived/mpr/TanPixelMacro.h"

#include "derived/mpr/MprDataFields.h"

namespace ORN_vistrel {

using mpr_fields::ReadValue;
using mpr_fields::WriteValue;

bool TanPixelMacro::Read(std::istream& in) {
  for (int16_t& value : FValues)
    if (!ReadValue(in, value) || in.eof()) return false;
  FPhotometric.clear();
  char c = 0;
  while (in.get(c) && c != '\0') FPhotometric += c;
  // Running out of bytes before the NUL makes get() set failbit, so an unterminated text is
  // refused.
  return !in.fail() && !in.bad();
}

bool TanPixelMacro::Write(std::ostream& out) const {
  for (int16_t value : FValues)
    if (!WriteValue(out, value)) return false;
  // The extra byte is the NUL that Read stops at.
  out.write(FPhotometric.c_str(), std::streamsize(FPhotometric.size() + 1));
  return bool(out);
}

}  // namespace ORN_vistrel
