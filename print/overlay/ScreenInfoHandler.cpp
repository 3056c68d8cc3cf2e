#include "print/overlay/ScreenInfoHandler.h"

#include "print/overlay/LengthPrefixedBlocks.h"

namespace ORN_image {

using blocks::BlockLength;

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
    // The own sets start where the layouts read take their encoded size to end (a set block with
    // an odd byte or a text cut short reads fewer bytes than its length names). That size never
    // exceeds the layout list's bytes, so the start stays inside the total.
    const uint64_t layoutBytes = FScreenInfos.Size();
    if (layoutBytes > total) return false;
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
