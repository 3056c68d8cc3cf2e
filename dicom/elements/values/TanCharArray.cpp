/*
 * Treats the stored bytes as one delimited list: reads scan it afresh, and changes rebuild the
 * whole text through SetText and the base's Resize.
 */
#include "dicom/elements/values/TanCharArray.h"

#include <algorithm>
#include <cstring>
#include <stdexcept>

namespace ORN_dicom {

uint32_t TanCharArray::Count() const {
  if (FLength == 0 || FData == nullptr) return 0;
  // Empty values count too: A\\B holds two delimiters and gives 3.
  return 1 + static_cast<uint32_t>(std::count(FData, FData + FLength, FDelimiter));
}

std::string TanCharArray::Value(uint32_t i) const {
  if (FLength == 0 || FData == nullptr) return {};
  const char* p = reinterpret_cast<const char*>(FData);
  const char* end = p + FLength;
  for (uint32_t k = 0; k < i; ++k) {
    p = std::find(p, end, FDelimiter);
    if (p == end) return {};
    ++p;
  }
  return std::string(p, std::find(p, end, FDelimiter));
}

void TanCharArray::SetText(const std::string& text) {
  if (!Resize(static_cast<uint32_t>(text.size()), true)) {
    // Resize clears the old error first, so this text stems from this call.
    if (FLastError == kTooLongText) return;
    throw std::runtime_error("bad-memory-reallocation");
  }
  if (!text.empty()) std::memcpy(FData, text.data(), text.size());
}

void TanCharArray::Append(const std::string& value) {
  // Trimming drops the padding byte: stored "ABC " plus D becomes ABC\D.
  const std::string current = ToString();
  SetText(current.empty() ? value : current + FDelimiter + value);
}

}  // namespace ORN_dicom
