#include "derived/export/PictureFile.h"

#include <algorithm>
#include <cstring>

#include "derived/export/ExportPaths.h"
#include "platform/vcl/Graphics.h"

namespace ORN_export {

namespace {

constexpr int kMinFontHeight = 8, kMaxFontHeight = 20;

// The band: as wide as the picture, the text's height at the largest font height (20 down to
// 8 pixels) at which it fits 20 pixels narrower than the band, plus 6; red text centred.
void DrawBand(TBitmap& bitmap, int width, const std::wstring& text, int& bandHeight) {
  TBitmap probe;
  probe.SetPixelFormat(pf24bit);
  probe.SetSize(1, 1);
  TCanvas* c = probe.Canvas();
  c->Font.Name = "DejaVu Sans";
  int height = kMaxFontHeight;
  for (; height > kMinFontHeight; --height) {
    c->Font.SetHeight(-height);
    if (text.empty() || c->TextWidth(text) <= width - 20) break;
  }
  c->Font.SetHeight(-height);
  const TPoint extent = text.empty() ? TPoint{0, 0} : c->TextExtent(text);
  bandHeight = extent.y + 6;
  bitmap.SetPixelFormat(pf24bit);
  bitmap.SetSize(width, bandHeight);
  TCanvas* b = bitmap.Canvas();
  b->Brush.Color = clWhite;
  b->FillRect(TRect{0, 0, width, bandHeight});
  if (text.empty()) return;
  b->Font = c->Font;
  b->Font.Color = clRed;
  b->Brush.Style = bsClear;
  b->TextOut((width - extent.x) / 2, 3, text);
}

}  // namespace

size_t PictureByteCount(int width, int height) {
  return width <= 0 || height <= 0 ? 0 : (size_t(width) * 3 + 3) / 4 * 4 * size_t(height);
}

bool WritePictureFile(const PictureReply& picture, bool withBand, const std::wstring& bandText, bool jpeg, int quality,
                      bool grayscale, const std::wstring& path, std::string& error) {
  if (picture.Width <= 0 || picture.Height <= 0 || picture.Bytes == nullptr) {
    error = "the picture is empty";
    return false;
  }
  if (picture.ByteCount != PictureByteCount(picture.Width, picture.Height)) {
    error = "the picture's byte count does not match its size";
    return false;
  }
  TBitmap band;
  int bandHeight = 0;
  if (withBand) DrawBand(band, picture.Width, bandText, bandHeight);
  TBitmap out;
  out.SetPixelFormat(pf24bit);
  out.SetSize(picture.Width, picture.Height + bandHeight);
  const size_t row = (size_t(picture.Width) * 3 + 3) / 4 * 4;
  for (int y = 0; y < bandHeight; ++y) std::memcpy(out.ScanLine(y), band.ScanLine(y), size_t(picture.Width) * 3);
  for (int y = 0; y < picture.Height; ++y)
    std::memcpy(out.ScanLine(bandHeight + y), picture.Bytes + row * size_t(picture.Height - 1 - y),
                size_t(picture.Width) * 3);
  const std::string name = Narrow(path);
  bool written = false;
  if (jpeg) {
    TJPEGImage image;
    image.CompressionQuality = std::clamp(quality, 1, 100);
    image.Grayscale = grayscale;
    image.Assign(out);
    written = image.SaveToFile(name);
  } else {
    written = out.SaveToFile(name);
  }
  if (!written) error = "cannot write " + name;
  return written;
}

}  // namespace ORN_export
