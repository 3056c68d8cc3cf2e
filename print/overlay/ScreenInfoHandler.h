// The overlay-text block the rendering engine writes in front of each picture it renders for
// the composer: the corner texts and name of every screen-information layout, the four
// patient-orientation labels and the SVG document of the graphic annotations.
//
// The block is a nest of length-prefixed blocks (32-bit little-endian lengths counting the
// bytes after themselves); texts are UTF-16LE, each ended by a NUL unit. The texts are kept as
// code points; sizes count UTF-16 units, so a character beyond the basic plane counts two.
//
// The reader treats the block as hostile: every nested length must fit inside its parent, a set
// block must hold whole UTF-16 units, and every text must end inside its set; anything else is
// refused and nothing is read past the bytes given.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace ORN_image {

// One set of texts, in order.
class TanStringSetBuffer : public std::vector<std::wstring> {
 public:
  // Appends the text (an empty one for null); false only when appending threw.
  bool Add(const wchar_t* text);
  // The text at the index; throws std::out_of_range("vector") past the end.
  const std::wstring& GetText(size_t index) const;
  // Reads one set block (length, then the texts) and appends its texts.
  bool Load(const uint8_t* bytes, size_t available);
  // Encoded size: 4 + per text 2 x units + 2.
  uint64_t Size() const;
};

// An ordered list of text sets.
class TanStringSetBufferCollection : public std::vector<TanStringSetBuffer> {
 public:
  void Clear() { clear(); }
  // Inserts an empty set before the index (clamped to the count) and returns it.
  TanStringSetBuffer& InsertSet(size_t index);
  // Checked access; throws std::out_of_range("vector").
  TanStringSetBuffer& GetSet(size_t index);
  const TanStringSetBuffer& GetSet(size_t index) const;
  TanStringSetBuffer& FirstSet() { return GetSet(0); }
  TanStringSetBuffer& LastSet() { return GetSet(empty() ? 0 : size() - 1); }
  const TanStringSetBuffer& LastSet() const { return GetSet(empty() ? 0 : size() - 1); }
  // Reads a set list block and appends its sets.
  bool Load(const uint8_t* bytes, size_t available);
  bool Reload(const uint8_t* bytes, size_t available);
  uint64_t Size() const;
};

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
