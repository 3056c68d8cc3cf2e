// Writes a DibSection or a Qt picture as a PNG file, for pictures a test wants a person to see;
// the file is written whole through SafeFileWrite, never through a link at its name.
#pragma once

#include <string>

#include "platform/vcl/DibSection.h"

class QImage;

namespace platform {

// Creates the file's folder when missing; false when the picture is empty or the file cannot
// be written (a file there is then kept).
bool SaveImageAsPng(const QImage& image, const std::string& path);

// Creates the file's folder when missing; false when the file cannot be written.
bool SaveDibAsPng(const DibSection& bitmap, const std::string& path);

}  // namespace platform
