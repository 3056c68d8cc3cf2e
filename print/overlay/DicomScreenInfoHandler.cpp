/*
 * Builds layouts with default contents and reads a block of them: the list's Load appends one
 * layout per nested block and lets it read itself. Size is computed from the contents held, not
 * from stored lengths.
 */
#include "print/overlay/DicomScreenInfoHandler.h"

#include "print/overlay/LengthPrefixedBlocks.h"

namespace ORN_image {

using blocks::BlockLength;
using blocks::WalkBlocks;

TanDicomScreenInfoHandler::TanDicomScreenInfoHandler() {
  resize(5);
  back().Add(nullptr);
}

std::wstring TanDicomScreenInfoHandler::GetName() const { return LastSet().GetText(0); }

bool TanDicomScreenInfoHandlerCollection::Load(const uint8_t* bytes, size_t available) {
  try {
    uint32_t length = 0;
    if (!BlockLength(bytes, available, length)) return false;
    return WalkBlocks(bytes + 4, length, [this](const uint8_t* block, uint32_t blockBytes) {
      // A new layout starts with five default sets; Reload clears them, so only sets from the
      // block remain.
      emplace_back();
      return back().Reload(block, blockBytes);
    });
  } catch (...) {
    return false;
  }
}

uint64_t TanDicomScreenInfoHandlerCollection::Size() const {
  uint64_t size = 4;
  for (const TanDicomScreenInfoHandler& layout : *this) size += layout.Size();
  return size;
}

}  // namespace ORN_image
