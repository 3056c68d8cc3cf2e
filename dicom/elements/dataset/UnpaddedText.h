// A text value as it reads without its padding: trailing spaces and NULs and leading spaces
// taken off.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "dicom/elements/dataset/TanDDESet.h"
#include "dicom/elements/element/iDDE.h"

namespace ORN_dicom {

inline std::string UnpaddedText(std::string text) {
  while (!text.empty() && (text.back() == ' ' || text.back() == '\0')) text.pop_back();
  size_t start = 0;
  while (start < text.size() && text[start] == ' ') ++start;
  return text.substr(start);
}

// The unpadded text of the element tag in set; empty when the set does not hold it.
inline std::string UnpaddedTextOf(const TanDDESet<iDDE>& set, uint32_t tag) {
  const iDDE* e = set.Find(tag);
  return e != nullptr ? UnpaddedText(e->GetString()) : std::string();
}

}  // namespace ORN_dicom
