#include "print/overlay/ScreenInfoHandler.h"

#include "print/overlay/LengthPrefixedBlocks.h"

namespace ORN_image {

using blocks::BlockLength;
using blocks::ReadLength;

TanScreenInfoHandler::TanScreenInfoHandler() { Reset(); }

void TanScreenInfoHandler::Reset() {
  Clear();
  FScreenInfos.clear();
  FLoadedSize = 0;
  TanStringSetBuffer& labels = InsertSet(size_t(-1));
  for (int i = 0; i < 4; ++i) labels.Add(nullptr);
  InsertSet(size_t(-1)).Add(nullptr);
}

bool TanScreenInfoHandler::Load(const uint8_t* bytes, size_t available) {
  try {
    Reset();
    uint32_t total = 0;
    if (!BlockLength(bytes, available, total)) return false;
    if (total == 0) {
      FLoadedSize = 4;
      return true;
    }
    const uint8_t* inner = bytes + 4;
    if (!FScreenInfos.Load(inner, total)) return false;
    // The layout list's own length gives where the own sets start; it fitted inside the total.
    const uint32_t layoutBytes = ReadLength(inner) + 4;
    Clear();
    if (!TanStringSetBufferCollection::Load(inner + layoutBytes, total - layoutBytes)) return false;
    FLoadedSize = uint64_t(total) + 4;
    return true;
  } catch (...) {
    return false;
  }
}

uint64_t TanScreenInfoHandler::Size() const {
  return 4 + FScreenInfos.Size() + TanStringSetBufferCollection::Size();
}

}  // namespace ORN_image
