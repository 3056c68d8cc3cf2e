#include "engine/WarmUp.h"

#include <cstdint>
#include <exception>
#include <vector>

#include "dicom/io/iod/TanDDEFactory.h"
#include "engine/TextDrawing.h"

namespace ORN_engine {

void WarmUp() {
  try {
    ORN_dicom::EnsureDDERegistry();
  } catch (const std::exception&) {
    // The first header read tries again and sets the images aside with the reason.
  }
  // A line as the information overlay draws it, into pixels thrown away: the font is looked
  // up and its glyphs rasterised once.
  std::vector<uint32_t> pixels(64 * 16, 0xFF000000u);
  DrawTextLine(pixels.data(), 64, 0, 0, 64, 16, 0, 0, "Im: 1/300 W: 400 C: 40", 0xFFFFFFFFu);
}

}  // namespace ORN_engine
