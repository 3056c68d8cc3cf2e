#include "engine/TextDrawing.h"

#include <algorithm>
#include <vector>

#include "engine/Overlay.h"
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

// The built-in font knows ASCII only: one blank per other character.
std::string Built(const std::string& utf8) {
  std::string out;
  for (char32_t c : CodePoints(utf8)) out.push_back(c < 0x80 ? char(c) : ' ');
  return out;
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

}  // namespace

int TextLineWidth(const std::string& utf8) {
  if (!platform::Application::CanDrawText()) return OverlayTextWidth(Built(utf8));
  TCanvas canvas;
  canvas.Font.Size = kFontSize;
  return canvas.TextWidth(Wide(utf8));
}

int TextLineHeight() {
  if (!platform::Application::CanDrawText()) return kOverlayLineHeight;
  TCanvas canvas;
  canvas.Font.Size = kFontSize;
  return canvas.TextHeight(L"Ag");
}

void DrawTextLine(uint32_t* pixels, int stride, int left, int top, int width, int height, int x, int y,
                  const std::string& utf8, uint32_t colour) {
  if (pixels == nullptr || width <= 0 || height <= 0 || utf8.empty()) return;
  if (!platform::Application::CanDrawText()) {
    // The built-in font draws into a buffer of the cell's size: copy out, draw, copy back.
    std::vector<uint32_t> cell(size_t(width) * height);
    for (int r = 0; r < height; ++r)
      std::copy(pixels + size_t(top + r) * stride + left, pixels + size_t(top + r) * stride + left + width,
                cell.begin() + size_t(r) * width);
    DrawOverlayText(cell.data(), width, height, x, y, Built(utf8), colour);
    for (int r = 0; r < height; ++r)
      std::copy(cell.begin() + size_t(r) * width, cell.begin() + size_t(r + 1) * width,
                pixels + size_t(top + r) * stride + left);
    return;
  }
  // The text white on black in a bitmap of its own: its brightness is the coverage.
  const System::WideString text = Wide(utf8);
  TBitmap bitmap;
  bitmap.SetPixelFormat(pf24bit);
  TCanvas& canvas = *bitmap.Canvas();
  canvas.Font.Size = kFontSize;
  const TPoint extent = canvas.TextExtent(text);
  if (extent.x <= 0 || extent.y <= 0) return;
  bitmap.SetSize(extent.x, extent.y);
  canvas.Font.Size = kFontSize;
  canvas.Font.Color = clWhite;
  canvas.Brush.Style = bsClear;
  canvas.TextOut(0, 0, text);
  for (int pass = 0; pass < 2; ++pass) {  // the shadow first, one pixel down and right
    const int shift = pass == 0 ? 1 : 0;
    const uint32_t ink = pass == 0 ? 0xFF000000u : colour;
    for (int r = 0; r < extent.y; ++r) {
      const uint8_t* line = bitmap.ScanLine(r);
      const int ty = y + r + shift;
      if (line == nullptr || ty < 0 || ty >= height) continue;
      for (int c = 0; c < extent.x; ++c) {
        const int tx = x + c + shift;
        if (tx < 0 || tx >= width) continue;
        const int coverage = std::max({line[3 * c], line[3 * c + 1], line[3 * c + 2]});
        Blend(pixels[size_t(top + ty) * stride + size_t(left + tx)], ink, coverage);
      }
    }
  }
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
