#include "engine/TextDrawing.h"

#include <algorithm>
#include <map>
#include <vector>

#include "dicom/elements/dataset/UnpaddedText.h"
#include "dicom/elements/header/VRCodes.h"
#include "platform/vcl/Graphics.h"
#include "platform/windows/Application.h"

namespace ORN_engine {
namespace {

constexpr int kFontSize = 8;  // points: 11 pixels, the size of the workstation's small texts

std::u32string CodePoints(const std::string& s) {
  std::u32string out;
  for (size_t i = 0; i < s.size();) {
    const auto b = static_cast<unsigned char>(s[i]);
    const int n = b < 0x80 ? 1 : (b >> 5) == 6 ? 2 : (b >> 4) == 14 ? 3 : (b >> 3) == 30 ? 4 : 0;
    if (n == 0 || i + size_t(n) > s.size()) {
      out.push_back(0xFFFD);
      ++i;
      continue;
    }
    char32_t c = n == 1 ? b : n == 2 ? (b & 0x1F) : n == 3 ? (b & 0x0F) : (b & 0x07);
    bool ok = true;
    for (int k = 1; k < n; ++k) {
      const auto t = static_cast<unsigned char>(s[i + size_t(k)]);
      ok = ok && (t >> 6) == 2;
      c = (c << 6) | (t & 0x3F);
    }
    out.push_back(ok ? c : 0xFFFD);
    i += ok ? size_t(n) : 1;
  }
  return out;
}

System::WideString Wide(const std::string& utf8) {
  const std::u32string points = CodePoints(utf8);
  return System::WideString(points.begin(), points.end());
}

void Blend(uint32_t& target, uint32_t colour, int coverage) {
  if (coverage <= 0) return;
  if (coverage >= 255) {
    target = colour | 0xFF000000u;
    return;
  }
  uint32_t out = 0xFF000000u;
  for (int shift = 0; shift < 24; shift += 8) {
    const int a = int((colour >> shift) & 0xFF), b = int((target >> shift) & 0xFF);
    out |= uint32_t((a * coverage + b * (255 - coverage) + 127) / 255) << shift;
  }
  target = out;
}

// The coverage of a text line, 0 to 255 per pixel. Rendered once per text: the overlay's
// texts repeat from picture to picture.
struct Coverage {
  int Width = 0, Height = 0;
  std::vector<uint8_t> Values;
};

const Coverage& CoverageOf(const std::string& utf8) {
  static std::map<std::string, Coverage> cache;
  if (auto found = cache.find(utf8); found != cache.end()) return found->second;
  if (cache.size() >= 256) cache.clear();  // bounded: texts that change (zoom, image number) come and go
  Coverage& out = cache[utf8];
  // The text white on black in a bitmap of its own: its brightness is the coverage.
  const System::WideString text = Wide(utf8);
  TBitmap bitmap;
  bitmap.SetPixelFormat(pf24bit);
  TCanvas& canvas = *bitmap.Canvas();
  canvas.Font.Size = kFontSize;
  const TPoint extent = canvas.TextExtent(text);
  if (extent.x <= 0 || extent.y <= 0) return out;
  bitmap.SetSize(extent.x, extent.y);
  canvas.Font.Size = kFontSize;
  canvas.Font.Color = clWhite;
  canvas.Brush.Style = bsClear;
  canvas.TextOut(0, 0, text);
  out.Width = extent.x;
  out.Height = extent.y;
  out.Values.assign(size_t(extent.x) * extent.y, 0);
  for (int r = 0; r < extent.y; ++r) {
    const uint8_t* line = bitmap.ScanLine(r);
    if (line == nullptr) continue;
    for (int c = 0; c < extent.x; ++c)
      out.Values[size_t(r) * extent.x + c] = std::max({line[3 * c], line[3 * c + 1], line[3 * c + 2]});
  }
  return out;
}

}  // namespace

// Without a GUI application (unit tests of the layout) no text is drawn; its extent is
// estimated so that layouts stay the same shape.
constexpr int kEstimatedAdvance = 6, kEstimatedHeight = 13;

int TextLineWidth(const std::string& utf8) {
  if (!platform::Application::CanDrawText()) return int(CodePoints(utf8).size()) * kEstimatedAdvance;
  return CoverageOf(utf8).Width;
}

int TextLineHeight() {
  if (!platform::Application::CanDrawText()) return kEstimatedHeight;
  TCanvas canvas;
  canvas.Font.Size = kFontSize;
  return canvas.TextHeight(L"Ag");
}

void DrawTextLine(uint32_t* pixels, int stride, int left, int top, int width, int height, int x, int y,
                  const std::string& utf8, uint32_t colour) {
  if (pixels == nullptr || width <= 0 || height <= 0 || utf8.empty()) return;
  if (!platform::Application::CanDrawText()) return;
  const Coverage& glyphs = CoverageOf(utf8);
  // A dark outline first (the text moved by one pixel in each of the eight directions), so the
  // text reads on bright anatomy too, then the text itself.
  static constexpr int kShifts[9][2] = {{-1, -1}, {0, -1}, {1, -1}, {-1, 0}, {1, 0}, {-1, 1}, {0, 1}, {1, 1}, {0, 0}};
  for (int pass = 0; pass < 9; ++pass) {
    const int sx = kShifts[pass][0], sy = kShifts[pass][1];
    const uint32_t ink = pass < 8 ? 0xFF000000u : colour;
    for (int r = 0; r < glyphs.Height; ++r) {
      const int ty = y + r + sy;
      if (ty < 0 || ty >= height) continue;
      const uint8_t* line = glyphs.Values.data() + size_t(r) * glyphs.Width;
      for (int c = 0; c < glyphs.Width; ++c) {
        const int tx = x + c + sx;
        if (tx < 0 || tx >= width) continue;
        Blend(pixels[size_t(top + ty) * stride + size_t(left + tx)], ink, line[c]);
      }
    }
  }
}

std::string DicomTextAsUtf8(const std::string& specificCharacterSet, const std::string& bytes,
                            ORN_string_utils::TanDicomAnsiToUnicode::TTextKind kind) {
  if (bytes.empty()) return {};
  const ORN_string_utils::TanDicomAnsiToUnicode decoder;
  const std::wstring wide = decoder.Decode(specificCharacterSet, bytes.data(), int64_t(bytes.size()), kind);
  return decoder.EncodeUtf8(wide.data(), int64_t(wide.size()));
}

std::string DicomTextOf(const ORN_dicom::TanDDESet<ORN_dicom::iDDE>& set, uint32_t tag,
                        const std::string& specificCharacterSet) {
  const ORN_dicom::iDDE* e = set.Find(tag);
  const unsigned char* data = e != nullptr ? e->GetData() : nullptr;
  if (data == nullptr) return {};
  // The element's own bytes, not its trimmed text: the trimming takes the escape sequence that
  // opens a value in ISO 2022 (ESC is below the space) and left the kanji read as ASCII.
  uint32_t length = e->GetLength();
  while (length > 0 && (data[length - 1] == ' ' || data[length - 1] == '\0')) --length;
  const std::string bytes(reinterpret_cast<const char*>(data), length);
  using Kind = ORN_string_utils::TanDicomAnsiToUnicode::TTextKind;
  const uint16_t vr = e->VR();
  const Kind kind = vr == ORN_dicom::vr::PN                                                     ? Kind::PersonName
                    : vr == ORN_dicom::vr::LT || vr == ORN_dicom::vr::ST || vr == ORN_dicom::vr::UT ? Kind::LongText
                                                                                                  : Kind::Text;
  return ORN_dicom::UnpaddedText(DicomTextAsUtf8(specificCharacterSet, bytes, kind));
}

std::string Utf8Of(const std::u16string& text) {
  std::string out;
  for (size_t i = 0; i < text.size(); ++i) {
    char32_t c = text[i];
    if (c >= 0xD800 && c <= 0xDBFF && i + 1 < text.size() && text[i + 1] >= 0xDC00 && text[i + 1] <= 0xDFFF) {
      c = 0x10000 + ((c - 0xD800) << 10) + (text[i + 1] - 0xDC00);
      ++i;
    } else if (c >= 0xD800 && c <= 0xDFFF) {
      c = 0xFFFD;
    }
    if (c < 0x80) {
      out.push_back(char(c));
    } else if (c < 0x800) {
      out.push_back(char(0xC0 | (c >> 6)));
      out.push_back(char(0x80 | (c & 0x3F)));
    } else if (c < 0x10000) {
      out.push_back(char(0xE0 | (c >> 12)));
      out.push_back(char(0x80 | ((c >> 6) & 0x3F)));
      out.push_back(char(0x80 | (c & 0x3F)));
    } else {
      out.push_back(char(0xF0 | (c >> 18)));
      out.push_back(char(0x80 | ((c >> 12) & 0x3F)));
      out.push_back(char(0x80 | ((c >> 6) & 0x3F)));
      out.push_back(char(0x80 | (c & 0x3F)));
    }
  }
  return out;
}

std::u16string Utf16FromUtf8(const std::string& text) {
  std::u16string out;
  for (char32_t c : CodePoints(text)) {
    if (c >= 0x10000) {
      c -= 0x10000;
      out.push_back(char16_t(0xD800 + (c >> 10)));
      out.push_back(char16_t(0xDC00 + (c & 0x3FF)));
    } else {
      out.push_back(char16_t(c));
    }
  }
  return out;
}

}  // namespace ORN_engine
