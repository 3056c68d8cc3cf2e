/*
 * Turns pictures into PNG files: a DibSection is first copied into a QImage, and both entry points
 * end in one encode-then-write step.
 */
#include "platform/vcl/tests/DibPng.h"

#include <QBuffer>
#include <QByteArray>
#include <QDir>
#include <QFileInfo>
#include <QImage>

#include "platform/files/SafeFileWrite.h"

namespace platform {

bool SaveImageAsPng(const QImage& image, const std::string& path) {
  if (image.isNull()) return false;
  QByteArray bytes;
  QBuffer buffer(&bytes);
  // Encoding into memory first means a failed encode returns before the folder or file is touched.
  if (!buffer.open(QIODevice::WriteOnly) || !image.save(&buffer, "PNG")) return false;
  QDir().mkpath(QFileInfo(QString::fromStdString(path)).absolutePath());
  return WriteFileSafely(path, std::string_view(bytes.constData(), size_t(bytes.size())));
}

bool SaveDibAsPng(const DibSection& bitmap, const std::string& path) {
  if (bitmap.Width <= 0 || bitmap.Height <= 0) return false;
  QImage image(bitmap.Width, bitmap.Height, QImage::Format_RGB888);
  for (int32_t y = 0; y < bitmap.Height; ++y) {
    const uint8_t* in = bitmap.ScanLine(y);
    uint8_t* out = image.scanLine(y);
    for (int32_t x = 0; x < bitmap.Width; ++x) {
      // The DIB keeps blue first and Format_RGB888 red first, so bytes 0 and 2 swap.
      out[3 * x] = in[3 * x + 2];
      out[3 * x + 1] = in[3 * x + 1];
      out[3 * x + 2] = in[3 * x];
    }
  }
  return SaveImageAsPng(image, path);
}

}  // namespace platform
