/*
 * Walks a version record in place, from its root block down through nested blocks, and names
 * languages from a fixed table. VerQueryValue splits the path at backslashes and has ReadBlock
 * check each block it meets before descending; VerQueryString copies the found value out as text.
 * No state is kept between calls, and a found value points into the caller's record, so it lasts
 * only as long as that does.
 */
#include "platform/resources/VersionInfo.h"

#include <algorithm>
#include <map>
#include <cstring>
#include <cwchar>
#include <sstream>

#include "platform/text/CForm.h"

namespace platform {

namespace {

bool SameKey(const std::wstring& a, const std::wstring& b) { return SameAsciiText(a, b); }

// Offsets count from the start of the record, not of the block, so one base pointer serves every
// depth.
struct BlockView {
  size_t start = 0, end = 0;  // the block's bytes
  uint16_t valueLength = 0, type = 0;
  std::wstring key;
  size_t value = 0;     // offset of the value
  size_t children = 0;  // offset of the first child
};

// Reads byte by byte, low byte first, so p needs no alignment; the caller has checked that both
// bytes exist.
uint16_t Get16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }

bool ReadBlock(const uint8_t* base, size_t limit, size_t start, BlockView& view) {
  if (start + 6 > limit) return false;
  const uint16_t length = Get16(base + start);
  // A length below the 6-byte header is refused; accepting 0 would also keep the sibling walk in
  // VerQueryValue on the same block forever.
  if (length < 6 || start + length > limit) return false;
  view.start = start;
  view.end = start + length;
  view.valueLength = Get16(base + start + 2);
  view.type = Get16(base + start + 4);
  view.key.clear();
  size_t at = start + 6;
  for (;;) {
    if (at + 2 > view.end) return false;
    const uint16_t unit = Get16(base + at);
    at += 2;
    if (unit == 0) break;
    view.key += static_cast<wchar_t>(unit);
  }
  // Rounds up to a multiple of 4: in a block at offset 0, a 15-character key and its NUL end at 6
  // + 32 = 38, so the value starts at 40.
  at = (at + 3) & ~size_t{3};
  view.value = at;
  // Text values count UTF-16 units, binary values bytes.
  const size_t valueBytes = view.type == 1 ? size_t{view.valueLength} * 2 : view.valueLength;
  if (view.value + valueBytes > view.end) return false;
  // May lie past view.end when the block has no children; the walk's loop condition then ends it
  // at once.
  view.children = (view.value + valueBytes + 3) & ~size_t{3};
  return true;
}

}  // namespace

bool VerQueryValue(const void* block, size_t size, const std::wstring& subBlock, const void** value,
                   uint32_t* length) {
  const auto* base = static_cast<const uint8_t*>(block);
  BlockView view;
  if (!base || !ReadBlock(base, size, 0, view)) return false;
  std::wistringstream path(subBlock);
  std::wstring part;
  while (std::getline(path, part, L'\\')) {
    // The leading backslash yields an empty part, so the path "\" leaves view at the root block.
    if (part.empty()) continue;
    bool found = false;
    for (size_t at = view.children; at < view.end;) {
      BlockView child;
      // The limit is the parent's end, not the record's size, so a child cannot reach beyond its
      // parent.
      if (!ReadBlock(base, view.end, at, child)) return false;
      if (SameKey(child.key, part)) {
        view = child;
        found = true;
        break;
      }
      at = (child.end + 3) & ~size_t{3};
    }
    if (!found) return false;
  }
  // A block that only holds children counts as having no value, and the outputs stay untouched.
  if (view.valueLength == 0) return false;
  *value = base + view.value;
  *length = view.valueLength;
  return true;
}

bool VerQueryString(const void* block, size_t size, const std::wstring& subBlock, std::wstring& text) {
  const void* value = nullptr;
  uint32_t length = 0;
  if (!VerQueryValue(block, size, subBlock, &value, &length)) return false;
  const auto* p = static_cast<const uint8_t*>(value);
  text.clear();
  for (uint32_t i = 0; i < length; ++i) {
    const uint16_t unit = Get16(p + 2 * i);
    if (unit == 0) break;
    text += static_cast<wchar_t>(unit);
  }
  return true;
}

uint32_t VerLanguageName(uint32_t language, wchar_t* buffer, uint32_t size) {
  static const std::map<uint32_t, std::wstring> names = {
      {0x0000, L"Language Neutral"},           {0x0400, L"Process Default Language"},
      {0x0404, L"Chinese (Traditional)"},      {0x0405, L"Czech"},
      {0x0406, L"Danish"},                     {0x0407, L"German (Germany)"},
      {0x0408, L"Greek"},                      {0x0409, L"English (United States)"},
      {0x040A, L"Spanish (Traditional Sort)"}, {0x040B, L"Finnish"},
      {0x040C, L"French (France)"},            {0x040E, L"Hungarian"},
      {0x0410, L"Italian (Italy)"},            {0x0411, L"Japanese"},
      {0x0412, L"Korean"},                     {0x0413, L"Dutch (Netherlands)"},
      {0x0414, L"Norwegian (Bokmal)"},         {0x0415, L"Polish"},
      {0x0416, L"Portuguese (Brazil)"},        {0x0419, L"Russian"},
      {0x041D, L"Swedish"},                    {0x041F, L"Turkish"},
      {0x0804, L"Chinese (Simplified)"},       {0x0809, L"English (United Kingdom)"},
      {0x0816, L"Portuguese (Portugal)"},      {0x0C0A, L"Spanish (Modern Sort)"}};
  // Only the low 16 bits count, so a whole translation entry works too: 0x04E40407 is looked up as
  // 0x0407.
  const auto it = names.find(language & 0xFFFF);
  const std::wstring name = it != names.end() ? it->second : L"Unknown language";
  if (buffer && size > 0) {
    const size_t n = std::min<size_t>(name.size(), size - 1);
    std::wmemcpy(buffer, name.data(), n);
    buffer[n] = L'\0';
  }
  return static_cast<uint32_t>(name.size());
}

}  // namespace platform
