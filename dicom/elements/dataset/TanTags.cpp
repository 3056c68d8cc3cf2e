/*
 * Counts and clears the contents of an item or sequence while treating its delimitation item as
 * structure, not content; the views keep no count and scan the set on each call.
 */
#include "dicom/elements/dataset/TanTags.h"

#include "components/tagbook/TagNames.h"
#include "dicom/elements/element/iDDE.h"

namespace ORN_dicom {

namespace {
bool Holds(const TanDDESet<iDDE>& set, uint32_t tag) {
  for (uint32_t i = 0; i < set.Count(); ++i)
    if (set.At(i)->Tag() == tag) return true;
  return false;
}
}  // namespace

uint32_t TanTags::Count() const {
  return FSet.Count() - (Holds(FSet, tag::ItemDelimitationItem) ? 1 : 0);
}

uint32_t TanItems::Count() const {
  return FSet.Count() - (Holds(FSet, tag::SequenceDelimitationItem) ? 1 : 0);
}

TanDDEItemValue* TanItems::Item(uint32_t i) const {
  return FSet.At(i)->ValueAs<TanDDEItemValue>();
}

void TanItems::Clear() {
  const uint32_t n = Count();
  if (n == FSet.Count()) {
    FSet.ReleaseAll();
    return;
  }
  // Relies on the delimiter being stored last: with two items and a delimiter, n is 2, its index.
  // It is taken out first so that ReleaseAll() does not drop it.
  iDDE* delimiter = FSet.Remove(n);
  FSet.ReleaseAll();
  if (delimiter != nullptr) FSet.Append(delimiter);
}

}  // namespace ORN_dicom
