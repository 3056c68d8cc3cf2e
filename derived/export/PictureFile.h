// The shown picture as an export file: the engine's bottom-up 24-bit pixels with a white
// information band on top holding a red warning text, written as a 24-bit BMP or a baseline
// JPEG (colour or one grey component).
#pragma once

#include <cstdint>
#include <string>

namespace ORN_export {

inline constexpr const wchar_t* kDefaultBandText = L"This image is not for diagnostic purposes";

struct PictureReply {
  int Width = 0, Height = 0;
  const uint8_t* Bytes = nullptr;  // bottom row first, B, G, R, rows padded to 4 bytes
  size_t ByteCount = 0;
};

// The byte count a picture of that size must have.
size_t PictureByteCount(int width, int height);

// Writes the file (without a band when withBand is false); false with a reason when the picture's byte count does not match its size,
// the size is not usable, or the file cannot be written. Nothing is written on failure.
bool WritePictureFile(const PictureReply& picture, bool withBand, const std::wstring& bandText, bool jpeg, int quality,
                      bool grayscale, const std::wstring& path, std::string& error);

}  // namespace ORN_export
