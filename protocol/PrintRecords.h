// The print records between the program and the rendering engine: the render request (ranges,
// marked images, the current view), the print-on-printer record and the image-state record at
// the front of every picture rendered for the composer (the secondary MPR series request is in
// MprRecords.h).
// Little-endian, packed, sizes checked at compile time. Texts are copied within their fields or
// refused, never cut silently and never run past.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

namespace ORN_image::engine_msg {

#pragma pack(push, 1)

// dwData 0x80CA (range), 0x80CB (marked images), 0x80CC (current view); wParam 1 for a composer
// job (each picture file starts with RenderedImageState and the screen-info block), 0 otherwise.
struct PrintRenderRequest {
  int32_t First;      // 0-based; -1 when not a range
  int32_t Last;       // 0-based; -1 when not a range
  int32_t Skip;       // images left out after each rendered one; -1 when not a range
  char Folder[260];   // NUL-terminated, zero after the text
};

// dwData 0x8001: print the view on the named printer.
struct PrintOnPrinterRecord {
  int32_t Copies;
  uint8_t Collate;     // 0 or 1
  char Printer[263];   // starts at byte 5; NUL-terminated, zero after the text
};

// The fixed record in front of a picture rendered for the composer.
struct RenderedImageState {
  uint8_t Reserved0[8];
  double WindowWidth;
  double WindowCenter;
  uint8_t Reserved24[16];
  double DisplayedTop, DisplayedLeft, DisplayedWidth, DisplayedHeight;
  double InterestTop, InterestLeft, InterestWidth, InterestHeight;
  int32_t Lossy;
  int32_t Sharpening;
};

#pragma pack(pop)

static_assert(sizeof(PrintRenderRequest) == 272 && offsetof(PrintRenderRequest, Folder) == 12);
static_assert(sizeof(PrintOnPrinterRecord) == 268 && offsetof(PrintOnPrinterRecord, Printer) == 5);
static_assert(sizeof(RenderedImageState) == 112 && offsetof(RenderedImageState, WindowWidth) == 8 &&
              offsetof(RenderedImageState, DisplayedTop) == 40 && offsetof(RenderedImageState, InterestTop) == 72 &&
              offsetof(RenderedImageState, Lossy) == 104 && offsetof(RenderedImageState, Sharpening) == 108);

// Copies the text with its NUL into the field, the rest zero; false (field all zero) when the
// text and its NUL do not fit or the text holds a NUL of its own.
template <size_t N>
bool CopyTextField(char (&field)[N], const std::string& text) {
  std::memset(field, 0, N);
  if (text.size() >= N || text.find('\0') != std::string::npos) return false;
  std::memcpy(field, text.data(), text.size());
  return true;
}

// The text of a field up to its first NUL, never past the field.
template <size_t N>
std::string FieldText(const char (&field)[N]) {
  const void* end = std::memchr(field, 0, N);
  return std::string(field, end ? static_cast<const char*>(end) - field : N);
}

}  // namespace ORN_image::engine_msg
