/*
 * Compares two file times through the platform's three-way comparison and puts a list of owned
 * study references in order, newest first, by selection in place. Null references collect at the
 * end.
 */
#include "hp/references/FileTimeOrder.h"

#include <utility>

#include "hp/references/TsgStudyReference.h"

namespace ORN_hp {

bool FileTimeLessEqual(const platform::FileTime* a, const platform::FileTime* b) {
  return platform::CompareFileTime(*a, *b) <= 0;
}
bool FileTimeGreaterEqual(const platform::FileTime* a, const platform::FileTime* b) {
  return platform::CompareFileTime(*a, *b) >= 0;
}
bool FileTimeGreater(const platform::FileTime* a, const platform::FileTime* b) {
  return platform::CompareFileTime(*a, *b) > 0;
}

// Equal times answer false, as do two nulls, so a study never counts as later than itself.
bool StudyIsLater(const TsgStudyReference* a, const TsgStudyReference* b) {
  if (a == nullptr) return false;
  if (b == nullptr) return true;
  return FileTimeGreater(a->GetStudyDateTime(), b->GetStudyDateTime());
}

void OrderStudiesNewestFirst(std::vector<std::unique_ptr<TsgStudyReference>>& studies) {
  // p + 1 < size, not p < size - 1: an empty vector must not wrap.
  for (std::size_t p = 0; p + 1 < studies.size(); ++p) {
    std::size_t best = p;
    for (std::size_t q = p + 1; q < studies.size(); ++q)
      if (StudyIsLater(studies[q].get(), studies[best].get())) best = q;
    // Also runs when best is still p, which changes nothing. Only the owning pointers move; the
    // studies stay at their addresses.
    std::swap(studies[p], studies[best]);
  }
}

}  // namespace ORN_hp
