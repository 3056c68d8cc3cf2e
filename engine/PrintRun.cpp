#include "engine/PrintRun.h"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <system_error>

#include "platform/com/Library.h"
#include "platform/files/SafeFileWrite.h"

namespace ORN_engine {

std::vector<int> RangePositions(int32_t first, int32_t last, int32_t skip, int count) {
  std::vector<int> positions;
  if (first < 0 || last < first || skip < 0 || last >= count) return positions;
  const int64_t step = int64_t(skip) + 1;
  for (int64_t p = first; p <= last; p += step) positions.push_back(int(p));
  return positions;
}

namespace {

void PutLength(std::vector<uint8_t>& out, size_t at, size_t length) {
  for (int i = 0; i < 4; ++i) out[at + size_t(i)] = uint8_t(length >> (8 * i));
}

// Appends a length-prefixed block whose content `fill` writes.
template <typename Fill>
void Block(std::vector<uint8_t>& out, Fill fill) {
  const size_t at = out.size();
  out.resize(at + 4);
  fill();
  PutLength(out, at, out.size() - at - 4);
}

void Set(std::vector<uint8_t>& out, const std::vector<std::string>& texts) {
  Block(out, [&] {
    for (const std::string& text : texts) {
      for (wchar_t c : platform::Utf8ToWide(text)) {
        uint32_t code = uint32_t(c);
        auto unit = [&out](uint32_t u) {
          out.push_back(uint8_t(u));
          out.push_back(uint8_t(u >> 8));
        };
        if (code > 0xFFFF) {
          code -= 0x10000;
          unit(0xD800 + (code >> 10));
          unit(0xDC00 + (code & 0x3FF));
        } else {
          unit(code);
        }
      }
      out.push_back(0);
      out.push_back(0);
    }
  });
}

}  // namespace

std::vector<uint8_t> ScreenInfoBlock(const std::vector<ScreenInfoLayout>& layouts, const std::string (&labels)[4],
                                     const std::string& svg) {
  std::vector<uint8_t> out;
  Block(out, [&] {
    Block(out, [&] {
      for (const ScreenInfoLayout& layout : layouts) {
        Block(out, [&] {
          for (const auto& corner : layout.Corners) Set(out, corner);
          Set(out, {layout.Name});
        });
      }
    });
    Block(out, [&] {
      Set(out, {labels[0], labels[1], labels[2], labels[3]});
      Set(out, {svg});
    });
  });
  return out;
}

bool WriteComplete(const std::string& folder, const std::string& name, const std::vector<uint8_t>& bytes) {
  return platform::WriteFileSafely(folder + "/" + name,
                                   std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
}

std::string PictureName(size_t position) {
  char name[16];
  std::snprintf(name, sizeof name, "%08X", unsigned(position));
  return name;
}

}  // namespace ORN_engine
