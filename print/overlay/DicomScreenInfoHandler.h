// The screen-information layouts of an overlay-text block: each the notes of the four corners
// and its name, and the block that lists them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "print/overlay/StringSetBuffer.h"

namespace ORN_image {

// One screen-information layout: the notes of the four corners (sets 0 to 3) and its name
// (the first text of the last set).
class TanDicomScreenInfoHandler : public TanStringSetBufferCollection {
 public:
  TanDicomScreenInfoHandler();
  std::wstring GetName() const;
};

// The layouts, in order.
class TanDicomScreenInfoHandlerCollection : public std::vector<TanDicomScreenInfoHandler> {
 public:
  bool Load(const uint8_t* bytes, size_t available);
  uint64_t Size() const;
};

}  // namespace ORN_image
