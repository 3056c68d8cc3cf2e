// The shown picture as an export file: the engine's bottom-up 24-bit pixels with a white
// information band on top holding a red warning text, written as a 24-bit BMP or a baseline
// JPEG (colour or one grey component).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/files/SafeFileWrite.h"

namespace ORN_export {

inline constexpr const wchar_t* kDefaultBandText = L"This image is not for diagnostic purposes";

struct PictureReply {
  int Width = 0, Height = 0;
  const uint8_t* Bytes = nullptr;  // bottom row first, B, G, R, rows padded to 4 bytes
  size_t ByteCount = 0;
};

// The band's font from InfoScreen.ini, section [General]: the smallest and largest character
// height in pixels, the weight and the face name. Without a face name there is no band font.
struct BandFont {
  int MinHeight = 8, MaxHeight = 20, Weight = 400;
  std::string Face;
  bool Defined = false;
};

// InfoScreen.ini beside the running program.
std::string BandFontFile();

// The band font the file names, read afresh. FontName is written between two enclosing
// characters (FontName="Arial"), which are dropped; at most 31 characters of the rest are the
// face. The heights are kept within 1 to 1000 pixels, so a fit never measures endlessly.
BandFont ReadBandFont(const std::string& iniFile);

// The byte count a picture of that size must have.
size_t PictureByteCount(int width, int height);

// The band above a picture `width` pixels wide, drawn once for all the pictures of that width:
// its rows of 0xAARRGGBB pixels, top row first.
struct PictureBand {
  int Width = 0, Height = 0;
  std::vector<uint32_t> Pixels;
};
PictureBand DrawPictureBand(int width, const std::wstring& text, const BandFont& font);

// The file's bytes (what WritePictureFile writes) of a picture of top-down 0xAARRGGBB pixels with
// the band above it (none when null; as wide as the picture), encoded straight from the rows
// into `bytes`, whose storage is reused. False when the encoder fails.
bool EncodePicture(const uint32_t* pixels, int width, int height, const PictureBand* band, bool jpeg, int quality,
                   bool grayscale, std::vector<uint8_t>& bytes);

// A picture file written through a temporary beside its name (platform::SafeFileWrite) in two
// steps, for a writer that names its files in a fixed order while it writes several at once:
// Prepare writes the bytes and flushes them to the disk, Commit then gives the file its name.
// Each says why it failed ("cannot write <path>: <reason>"); a file never committed leaves
// nothing, and the file at the name stays as it was.
class PictureFileWrite {
 public:
  explicit PictureFileWrite(const std::string& path) : FPath(path), FFile(path) {}
  bool Prepare(const std::vector<uint8_t>& bytes, std::string& error);
  bool Commit(std::string& error);

 private:
  bool Failed(std::string& error) const;
  std::string FPath;
  platform::SafeFileWrite FFile;
};

// Writes the file with the band above the picture in that font (no band when band is null);
// false with a reason when the band font is not defined, the picture's byte count does not
// match its size, the size is not usable, or the file cannot be written. Nothing is written
// on failure.
bool WritePictureFile(const PictureReply& picture, const BandFont* band, const std::wstring& bandText, bool jpeg,
                      int quality, bool grayscale, const std::wstring& path, std::string& error);

}  // namespace ORN_export
