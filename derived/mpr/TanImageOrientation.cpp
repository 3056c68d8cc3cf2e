/*
 * Points the interface's two vectors at the object's own members and streams the row before the
 * column, stopping at the first failure.
 */
#include "derived/mpr/TanImageOrientation.h"

namespace ORN_vistrel {

TanImageOrientation::TanImageOrientation() {
  FRowVector = &FRow;
  FColumnVector = &FColumn;
}

bool TanImageOrientation::Read(std::istream& in) { return FRow.Read(in) && FColumn.Read(in); }

bool TanImageOrientation::Write(std::ostream& out) const { return FRow.Write(out) && FColumn.Write(out); }

}  // namespace ORN_vistrel
