// The overlay-text block the rendering engine writes in front of each picture it renders for
// the composer: the corner texts and name of every screen-information layout, the four
// patient-orientation labels and the SVG document of the graphic annotations.
//
// The block is a nest of length-prefixed blocks (LengthPrefixedBlocks.h) of layouts
// (DicomScreenInfoHandler.h) and text sets (StringSetBuffer.h: UTF-16LE texts, each ended by a
// NUL unit).
//
// The reader treats the block as hostile: every nested length must fit inside its parent and
// nothing is read past the bytes given. A set block's odd last byte is ignored, and a text that
// does not end inside its set is not taken. The own sets are read where the layouts read end by
// their encoded size.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "print/overlay/DicomScreenInfoHandler.h"
#include "print/overlay/StringSetBuffer.h"

namespace ORN_image {

// The whole block: own sets (0 the orientation labels top, left, right, bottom; 1 the SVG
// document) and the layout list.
class TanScreenInfoHandler : public TanStringSetBufferCollection {
 public:
  TanScreenInfoHandler();
  void Reset();
  // Reads a whole screen-info block; on false the handler's contents are partial.
  bool Load(const uint8_t* bytes, size_t available);
  // Encoded size of the contents.
  uint64_t Size() const;
  // The bytes the last successful Load took (4 + the total length); the picture starts there.
  // Unlike Size it is right also for a block whose total length is 0.
  uint64_t LoadedSize() const { return FLoadedSize; }

  std::wstring GetOrientationTop() const { return GetSet(0).GetText(0); }
  std::wstring GetOrientationLeft() const { return GetSet(0).GetText(1); }
  std::wstring GetOrientationRight() const { return GetSet(0).GetText(2); }
  std::wstring GetOrientationBottom() const { return GetSet(0).GetText(3); }
  std::wstring GetSvgText() const { return LastSet().GetText(0); }
  const TanDicomScreenInfoHandlerCollection& GetScreenInfos() const { return FScreenInfos; }

 private:
  TanDicomScreenInfoHandlerCollection FScreenInfos;
  uint64_t FLoadedSize = 0;
};

}  // namespace ORN_image
