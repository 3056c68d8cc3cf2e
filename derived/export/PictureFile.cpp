#include "derived/export/PictureFile.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "derived/export/ExportPaths.h"
#include "platform/files/SafeFileWrite.h"
#include "platform/com/Library.h"
#include "platform/core/LastError.h"
#include "platform/core/SystemMessage.h"
#include "platform/files/FileIo.h"
#include "platform/vcl/Graphics.h"
#include "platform/vcl/JpegEncoding.h"
#include "platform/vcl/TIniFile.h"

namespace ORN_export {

namespace {

constexpr int kLargestHeight = 1000;

int TextWidthAt(TCanvas& canvas, int height, const std::wstring& text) {
  canvas.Font.SetHeight(-height);
  return text.empty() ? 0 : canvas.TextWidth(text);
}

// The band: as wide as the picture and as high as the text plus 6, white, the text in red
// centred 3 pixels down. The text's height is the largest from MaxHeight down to MinHeight at
// which it fits 20 pixels narrower than the band (MinHeight when none does: the text is then
// cut at both sides).
void DrawBand(TBitmap& bitmap, int width, const std::wstring& text, const BandFont& font, int& bandHeight) {
  TBitmap probe;
  probe.SetPixelFormat(pf24bit);
  probe.SetSize(1, 1);
  TCanvas* c = probe.Canvas();
  c->Font.Name = font.Face;
  // The platform's fonts know normal and bold: weights from semi-bold (600) up are bold.
  if (font.Weight >= 600) c->Font.Style = fsBold;
  const int room = width - 20;
  int height = font.MaxHeight;
  if (TextWidthAt(*c, height, text) >= room) {
    height = font.MinHeight;
    for (int h = font.MaxHeight - 1; h >= font.MinHeight; --h) {
      if (TextWidthAt(*c, h, text) <= room) {
        height = h;
        break;
      }
    }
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

// The system's text of the last error, without the line break it may end with.
std::string LastErrorReason() {
  const uint32_t code = platform::GetLastError();
  if (code == 0) return "the system gave no reason";  // never its text of success
  std::string reason = platform::SystemMessage(code);
  while (!reason.empty() && (reason.back() == '\n' || reason.back() == '\r')) reason.pop_back();
  return reason;
}

}  // namespace

std::string BandFontFile() { return platform::ProgramFolder() + "InfoScreen.ini"; }

BandFont ReadBandFont(const std::string& iniFile) {
  BandFont font;
  if (!FileExists(Widen(iniFile))) return font;
  TMemIniFile ini(iniFile);  // the value as written, enclosing characters included
  // The heights are held within 1 to 1000 pixels. Taken as given, a mistyped or hostile value
  // (MaxFontHeight=2000000000, MinFontHeight=-2000000000) made a band bitmap of gigabytes and a
  // fitting loop that measured the text billions of times: the export never ended.
  font.MinHeight = std::clamp(ini.ReadInteger("General", "MinFontHeight", 8), 1, kLargestHeight);
  font.MaxHeight = std::clamp(ini.ReadInteger("General", "MaxFontHeight", 20), 1, kLargestHeight);
  font.Weight = ini.ReadInteger("General", "FontWeight", 400);
  const std::string name = ini.ReadString("General", "FontName", "");
  if (name.empty()) return font;
  font.Face = name.size() <= 2 ? std::string() : name.substr(1, std::min<size_t>(name.size() - 2, 31));
  font.Defined = true;
  return font;
}

size_t PictureByteCount(int width, int height) {
  return width <= 0 || height <= 0 ? 0 : (size_t(width) * 3 + 3) / 4 * 4 * size_t(height);
}

// The bytes go into a temporary beside the name, flushed, and are then renamed over it: a link
// at the name is replaced, not written through, and a failed write (a full disk) leaves the
// file that was there as it was and no temporary behind.
bool PictureFileWrite::Prepare(const std::vector<uint8_t>& bytes, std::string& error) {
  // Flushed here, so that the commit finds little left to write.
  return (FFile.Create() != platform::kInvalidFileHandle && FFile.Write(bytes.data(), bytes.size()) &&
          platform::FlushFileBuffers(FFile.Handle())) ||
         Failed(error);
}

bool PictureFileWrite::Commit(std::string& error) { return FFile.Commit() || Failed(error); }

// The reason of the call that failed, taken as it failed.
bool PictureFileWrite::Failed(std::string& error) const {
  const std::string reason = FFile.Failure().Text();
  error = "cannot write " + FPath + ": " + (reason.empty() ? LastErrorReason() : reason);
  return false;
}

PictureBand DrawPictureBand(int width, const std::wstring& text, const BandFont& font) {
  TBitmap bitmap;
  PictureBand band;
  DrawBand(bitmap, width, text, font, band.Height);
  band.Width = width;
  band.Pixels.resize(size_t(width) * size_t(band.Height));
  for (int y = 0; y < band.Height; ++y) {
    const uint8_t* line = bitmap.ScanLine(y);  // B, G, R
    uint32_t* row = band.Pixels.data() + size_t(y) * size_t(width);
    for (int x = 0; x < width; ++x)
      row[x] = 0xFF000000u | uint32_t(line[3 * x + 2]) << 16 | uint32_t(line[3 * x + 1]) << 8 | line[3 * x];
  }
  return band;
}

bool EncodePicture(const uint32_t* pixels, int width, int height, const PictureBand* band, bool jpeg, int quality,
                   bool grayscale, std::vector<uint8_t>& bytes) {
  const int bandHeight = band != nullptr && band->Width == width ? band->Height : 0;
  const int total = bandHeight + height;
  auto row = [&](int y) {
    return y < bandHeight ? band->Pixels.data() + size_t(y) * size_t(width)
                          : pixels + size_t(y - bandHeight) * size_t(width);
  };
  if (jpeg)
    return EncodeJpeg([&](int y) { return reinterpret_cast<const uint8_t*>(row(y)); }, width, total, TJpegRows::Bgrx,
                      std::clamp(quality, 1, 100), grayscale, bytes);
  // A 24-bit BMP: the file and information headers, then the rows bottom-up, B, G, R, each
  // padded to 4 bytes.
  const uint32_t stride = (uint32_t(width) * 3 + 3) & ~3u, size = stride * uint32_t(total);
  bytes.clear();
  AppendBmpHeaders(bytes, width, total, 24);
  bytes.resize(54 + size_t(size), 0);
  for (int y = 0; y < total; ++y) {
    const uint32_t* p = row(y);
    uint8_t* line = bytes.data() + 54 + size_t(stride) * size_t(total - 1 - y);
    for (int x = 0; x < width; ++x)
      line[3 * x] = uint8_t(p[x]), line[3 * x + 1] = uint8_t(p[x] >> 8), line[3 * x + 2] = uint8_t(p[x] >> 16);
  }
  return true;
}

bool WritePictureFile(const PictureReply& picture, const BandFont* band, const std::wstring& bandText, bool jpeg,
                      int quality, bool grayscale, const std::wstring& path, std::string& error) {
  if (picture.Width <= 0 || picture.Height <= 0 || picture.Bytes == nullptr) {
    error = "the picture is empty";
    return false;
  }
  if (picture.ByteCount != PictureByteCount(picture.Width, picture.Height)) {
    error = "the picture's byte count does not match its size";
    return false;
  }
  if (band != nullptr && !band->Defined) {
    error = "no band font: InfoScreen.ini names no FontName";
    return false;
  }
  // The reply's bottom-up B, G, R rows as top-down pixels.
  const size_t row = (size_t(picture.Width) * 3 + 3) / 4 * 4;
  std::vector<uint32_t> pixels(size_t(picture.Width) * size_t(picture.Height));
  for (int y = 0; y < picture.Height; ++y) {
    const uint8_t* line = picture.Bytes + row * size_t(picture.Height - 1 - y);
    uint32_t* out = pixels.data() + size_t(y) * size_t(picture.Width);
    for (int x = 0; x < picture.Width; ++x)
      out[x] = 0xFF000000u | uint32_t(line[3 * x + 2]) << 16 | uint32_t(line[3 * x + 1]) << 8 | line[3 * x];
  }
  const PictureBand drawn = band != nullptr ? DrawPictureBand(picture.Width, bandText, *band) : PictureBand{};
  const std::string name = Narrow(path);
  std::vector<uint8_t> bytes;
  if (!EncodePicture(pixels.data(), picture.Width, picture.Height, band != nullptr ? &drawn : nullptr, jpeg, quality,
                     grayscale, bytes) ||
      bytes.empty()) {
    error = "cannot encode the picture for " + name;
    return false;
  }
  PictureFileWrite file(name);
  return file.Prepare(bytes, error) && file.Commit(error);
}

}  // namespace ORN_export
