// libFuzzer harness of the overlay-text reader: any bytes are loaded; when a load succeeds its
// size must fit the bytes and every text must be reachable, and the contents must round-trip:
// encoded again they make a block of exactly Size() bytes that loads to the same contents, with
// Size() equal to LoadedSize(). On the bytes given, Size() may fall short of LoadedSize() (the
// total may hold bytes beyond the two lists; the picture starts behind the total) or, for a
// total of 0, exceed it (the default contents).
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "print/overlay/ScreenInfoHandler.h"
#include "print/overlay/tests/ScreenInfoBlock.h"

namespace {

using print_test::Bytes;

// A text as UTF-16 units: a code point beyond the basic plane becomes its surrogate pair.
std::u16string Units(const std::wstring& text) {
  std::u16string units;
  for (wchar_t c : text) {
    const uint32_t point = uint32_t(c);
    if (point > 0xFFFF) {
      units.push_back(char16_t(0xD800 + ((point - 0x10000) >> 10)));
      units.push_back(char16_t(0xDC00 + ((point - 0x10000) & 0x3FF)));
    } else {
      units.push_back(char16_t(point));
    }
  }
  return units;
}

Bytes Sets(const ORN_image::TanStringSetBufferCollection& sets) {
  std::vector<Bytes> blocks;
  for (const auto& set : sets) {
    std::vector<std::u16string> texts;
    for (const std::wstring& text : set) texts.push_back(Units(text));
    blocks.push_back(print_test::SetBlock(texts));
  }
  return print_test::ListBlock(blocks);
}

Bytes Encode(const ORN_image::TanScreenInfoHandler& handler) {
  std::vector<Bytes> layouts;
  for (const auto& layout : handler.GetScreenInfos()) layouts.push_back(Sets(layout));
  return print_test::Block(print_test::Concat({print_test::ListBlock(layouts), Sets(handler)}));
}

bool SameContents(const ORN_image::TanScreenInfoHandler& a, const ORN_image::TanScreenInfoHandler& b) {
  const std::vector<ORN_image::TanStringSetBuffer>& ownA = a, &ownB = b;
  return ownA == ownB && a.GetScreenInfos() == b.GetScreenInfos();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  ORN_image::TanScreenInfoHandler handler;
  if (!handler.Load(data, size)) return 0;
  if (handler.LoadedSize() < 4 || handler.LoadedSize() > size) std::abort();
  for (const auto& layout : handler.GetScreenInfos())
    for (const auto& set : layout)
      for (const auto& text : set) (void)text.size();
  if (handler.LoadedSize() > 4 && handler.Size() > handler.LoadedSize()) std::abort();

  const Bytes encoded = Encode(handler);
  if (encoded.size() != handler.Size()) std::abort();
  ORN_image::TanScreenInfoHandler again;
  if (!again.Load(encoded.data(), encoded.size())) std::abort();
  if (again.Size() != encoded.size() || again.LoadedSize() != encoded.size()) std::abort();
  if (!SameContents(handler, again)) std::abort();
  return 0;
}
