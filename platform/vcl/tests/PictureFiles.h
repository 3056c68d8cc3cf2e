// Picture files a test writes for the code under test to read: a bitmap as a .bmp file, a JPEG
// image as a .jpg file, each written whole.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "platform/files/SafeFileWrite.h"
#include "platform/vcl/Graphics.h"

inline bool WriteBytesFile(const std::string& path, const std::vector<uint8_t>& bytes) {
  return !bytes.empty() &&
         platform::WriteFileSafely(path, std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
}

inline bool WritePictureFile(TBitmap& bitmap, const std::string& path) { return WriteBytesFile(path, bitmap.SaveToBytes()); }

inline bool WritePictureFile(const TJPEGImage& image, const std::string& path) {
  return WriteBytesFile(path, image.SaveToBytes());
}
