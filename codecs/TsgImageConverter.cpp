/*
 * Compresses and decompresses single image frames as JPEG or RLE through the two codec clients,
 * which are created on first use and then shared by all converters. Compression returns the
 * compressed length, or 0 on failure, and a JPEG encoder is initialised before it encodes.
 * Decompression answers true or false and checks the needed room before pixels are written, since
 * the decoders are not told the size of the destination. A JPEG frame must be decoded before its
 * dimensions or pixels are asked for. Planar RGB goes through a work buffer, and RGB with 16 bits
 * per sample is decoded from RLE one byte plane at a time.
 */
#include "codecs/TsgImageConverter.h"

#include <cstring>
#include <memory>
#include <vector>

#include "codecs/PlaneInterleave.h"
#include "codecs/TgbCodecClient.h"

namespace {

constexpr int32_t kModeLossless = 4;
constexpr int32_t kModeBaseline = 1;

// Accepts the frame with its sides swapped as well. For 512 columns, 256 rows and factor 3, both
// 512 x 768 and 256 x 1536 match. The 64-bit product keeps a tall plane stack from overflowing.
bool GeometryMatches(int32_t w, int32_t h, int32_t columns, int32_t rows, int32_t heightFactor) {
  return (w == columns && int64_t(h) == int64_t(heightFactor) * rows) ||
         (w == rows && int64_t(h) == int64_t(heightFactor) * columns);
}

// Widening before the product matters: 65535 x 65535 does not fit a signed 32-bit number. A size
// that is not positive counts as no pixels.
uint64_t PixelCount(int32_t columns, int32_t rows) {
  if (columns <= 0 || rows <= 0) return 0;
  return uint64_t(columns) * uint64_t(rows);
}

// Three planes into a zero-filled work buffer of 3n + 8 bytes as interleaved triplets.
std::vector<uint8_t> Interleaved(const uint8_t* planes, uint64_t n) {
  std::vector<uint8_t> work(3 * n + 8, 0);
  ORN_image::InterleavePlanes(planes, n, work.data());
  return work;
}

}  // namespace

image_converter_detail::Clients::~Clients() = default;

image_converter_detail::Clients& image_converter_detail::Shared() {
  // Built once, on the first call. The file names are read when a client is created, so changing
  // one later has no effect on a client that already exists.
  static Clients clients{orn_codec::kUnpackwellFileName, orn_codec::kPackwellFileName, nullptr, nullptr};
  return clients;
}

ORN_decompressor::TgbDecompressorClient& TsgImageConverter::DecompressorClient() {
  image_converter_detail::Clients& clients = image_converter_detail::Shared();
  // A client whose component failed to load is kept too, so the load is not tried again. If the
  // creation throws, the pointer stays empty and the next call starts over.
  if (!clients.decompressor)
    clients.decompressor = std::make_unique<ORN_decompressor::TgbDecompressorClient>(clients.decompressorFile);
  return *clients.decompressor;
}

ORN_compressor::TgbCompressorClient& TsgImageConverter::CompressorClient() {
  image_converter_detail::Clients& clients = image_converter_detail::Shared();
  if (!clients.compressor)
    clients.compressor = std::make_unique<ORN_compressor::TgbCompressorClient>(clients.compressorFile);
  return *clients.compressor;
}

uint32_t TsgImageConverter::CompressJpegLossless(int32_t columns, int32_t rows, int32_t bits, const uint8_t* source,
                                                 uint8_t* destination, uint32_t capacity) {
  FErrorText.clear();
  auto& jpeg = CompressorClient().Jpeg();
  // Samples lie in whole bytes, so 12-bit data are passed as 16-bit.
  int32_t depth = bits > 8 ? 16 : 8;
  int32_t representation = 0;
  if (!jpeg.Initialize(kModeLossless, depth, 0)) return 0;
  // Goes in as the room in the destination and comes back as the number of bytes used.
  uint32_t length = capacity;
  if (!jpeg.Encode(columns, rows, 1, &depth, &representation, source, destination, &length, 0, 0, nullptr, nullptr))
    return 0;
  return length;
}

namespace {

// Interleaved 8-bit RGB through the JPEG compressor in the given mode; planar sources are
// interleaved first. The compressed length, 0 when it failed.
template <class Jpeg>
uint32_t CompressRgb(Jpeg& jpeg, int32_t mode, uint8_t quality, int32_t columns, int32_t rows, const uint8_t* source,
                     uint8_t* destination, int32_t planar, uint32_t capacity) {
  if (!jpeg.Initialize(mode, 8, quality)) return 0;
  // Declared outside the branch because source may point into it until Encode has returned.
  std::vector<uint8_t> work;
  if (planar != 0 && source != nullptr) {
    work = Interleaved(source, PixelCount(columns, rows));
    source = work.data();
  }
  if (source == nullptr) return 0;
  int32_t depth = 8;
  int32_t representation = 0;
  uint32_t length = capacity;
  if (!jpeg.Encode(columns, rows, 3, &depth, &representation, source, destination, &length, 0, 0, nullptr, nullptr))
    return 0;
  return length;
}

}  // namespace

uint32_t TsgImageConverter::CompressJpegLosslessRGB(int32_t columns, int32_t rows, const uint8_t* source,
                                                    uint8_t* destination, int32_t planar, uint32_t capacity) {
  FErrorText.clear();
  // Lossless mode has no use for a quality, so 0 is passed.
  return CompressRgb(CompressorClient().Jpeg(), kModeLossless, 0, columns, rows, source, destination, planar,
                     capacity);
}

uint32_t TsgImageConverter::CompressJpegLossyRGB(int32_t columns, int32_t rows, const uint8_t* source,
                                                 uint8_t* destination, int32_t planar, uint8_t quality,
                                                 uint32_t capacity) {
  FErrorText.clear();
  return CompressRgb(CompressorClient().Jpeg(), kModeBaseline, quality, columns, rows, source, destination, planar,
                     capacity);
}

uint32_t TsgImageConverter::CompressJpegLossy(int32_t columns, int32_t rows, const uint8_t* source,
                                              uint8_t* destination, int32_t bits, int32_t* pixelRepresentation,
                                              double* rescaleSlope, double* rescaleIntercept, uint8_t quality,
                                              uint32_t capacity) {
  FErrorText.clear();
  auto& jpeg = CompressorClient().Jpeg();
  int32_t depth = bits > 8 ? 16 : 8;
  // Grey data deeper than 8 bits are compressed with 12-bit precision, although the samples still
  // lie in 16-bit cells.
  if (!jpeg.Initialize(kModeBaseline, depth > 8 ? 12 : 8, quality)) return 0;
  int32_t representation = pixelRepresentation != nullptr ? *pixelRepresentation : 0;
  uint32_t length = capacity;
  // The encoder gets pointers to the sign, slope and intercept and so can change them. The sign
  // goes through a local and reaches the caller only on success; slope and intercept are the
  // caller's own variables.
  if (!jpeg.Encode(columns, rows, 1, &depth, &representation, source, destination, &length, 0, 0, rescaleSlope,
                   rescaleIntercept))
    return 0;
  if (pixelRepresentation != nullptr) *pixelRepresentation = representation;
  return length;
}

uint32_t TsgImageConverter::CompressRle(int32_t columns, int32_t rows, int32_t bits, const uint8_t* source,
                                        uint8_t* destination, uint32_t capacity) {
  FErrorText.clear();
  return CompressorClient().Rle().Encode(columns, rows, bits > 8 ? 16 : 8, source, destination, capacity);
}

uint32_t TsgImageConverter::CompressRleRGB(int32_t columns, int32_t rows, int32_t interleaved, const uint8_t* source,
                                           uint8_t* destination, uint32_t capacity) {
  FErrorText.clear();
  // The flag means interleaved here, the opposite of the planar flag of the JPEG methods, and any
  // nonzero value is passed as 1.
  return CompressorClient().Rle().EncodeRGB(columns, rows, interleaved != 0 ? 1 : 0, source, destination, capacity);
}

// Decodes first, then compares what the stream really holds with what the caller expects, and
// fetches pixels only when size, format and room agree. The decoder is a parameter, so the checks
// do not depend on the shared client.
bool TsgImageConverter::DecompressJpegWith(ORN_decompressor::iJPEG_DECOMPRESSOR_INTERFACE& decoder, JpegKind kind,
                                           int32_t columns, int32_t rows, int32_t bits, int32_t planar,
                                           const uint8_t* source, uint32_t length, uint8_t* destination,
                                           uint32_t destinationSize, int32_t colourSpace) {
  FErrorText.clear();
  try {
    const bool decoded = colourSpace == orn_codec::kJpegColourAsStream
                             ? decoder.Decode(source, length)
                             : decoder.DecodeInColourSpace(source, length, colourSpace);
    if (!decoded) return false;
    const int32_t w = decoder.GetWidth();
    const int32_t h = decoder.GetHeight();
    const int32_t depth = decoder.GetBitDepth();
    const int32_t components = decoder.GetComponentCount();
    const uint64_t n = PixelCount(columns, rows);
    // Only lossless RGB has a planar form here; for the other kinds the flag has no effect.
    const bool planes = kind == JpegKind::LosslessRGB && planar != 0;

    if (!GeometryMatches(w, h, columns, rows, planes ? 3 : 1)) {
      FErrorText = "Decoded frame size does not match the image";
      return false;
    }
    uint64_t needed = 0;
    switch (kind) {
      case JpegKind::LosslessGrey:
        // An image of 12 bits expects a decoded depth of 16, and one of 8 bits or fewer expects 8.
        if (depth != (bits > 8 ? 16 : 8) || components != 1) {
          FErrorText = "Decoded frame depth does not match the image";
          return false;
        }
        needed = n * uint64_t(depth / 8);
        break;
      case JpegKind::LosslessRGB:
        // Three planes come as one grey image three times as tall.
        if (depth != 8 || components != (planes ? 1 : 3)) {
          FErrorText = "Decoded frame depth does not match the image";
          return false;
        }
        needed = 3 * n;
        break;
      case JpegKind::Lossy:
        // Depth and component count come from the stream, because the caller states neither for
        // lossy data. A 512 x 512 frame with three 8-bit components needs 786432 bytes.
        if ((depth != 8 && depth != 16) || components <= 0) return false;
        needed = n * uint64_t(components) * uint64_t(depth / 8);
        break;
    }
    // GetPixels receives no size, so this comparison is what keeps it within the destination. It
    // is made in 64 bits, where the product is not cut to the range of destinationSize.
    if (needed > destinationSize) {
      FErrorText = "Decoded frame does not fit the destination";
      return false;
    }
    if (!planes) return decoder.GetPixels(destination);
    // The planes are fetched into a buffer of their own, and the destination receives only the
    // finished triplets.
    std::vector<uint8_t> work(3 * n + 8, 0);
    if (!decoder.GetPixels(work.data())) return false;
    ORN_image::InterleavePlanes(work.data(), n, destination);
    return true;
  } catch (...) {
    return false;
  }
}

bool TsgImageConverter::DecompressJpegLossless(int32_t columns, int32_t rows, int32_t bits, const uint8_t* source,
                                               uint32_t length, uint8_t* destination, uint32_t destinationSize) {
  // The client is created while the arguments are evaluated, before the try block inside
  // DecompressJpegWith is entered, so that step needs its own handler.
  try {
    return DecompressJpegWith(DecompressorClient().Jpeg(), JpegKind::LosslessGrey, columns, rows, bits, 0, source,
                              length, destination, destinationSize);
  } catch (...) {
    return false;
  }
}

bool TsgImageConverter::DecompressJpegLosslessRGB(int32_t columns, int32_t rows, int32_t planar,
                                                  const uint8_t* source, uint32_t length, uint8_t* destination,
                                                  uint32_t destinationSize) {
  try {
    // The depth is fixed at 8 because the lossless RGB check accepts nothing else.
    return DecompressJpegWith(DecompressorClient().Jpeg(), JpegKind::LosslessRGB, columns, rows, 8, planar, source,
                              length, destination, destinationSize);
  } catch (...) {
    return false;
  }
}

bool TsgImageConverter::DecompressJpegLossy(int32_t columns, int32_t rows, const uint8_t* source, uint32_t length,
                                            uint8_t* destination, uint32_t destinationSize) {
  try {
    // The zeros stand for bits and planar, which the lossy kind does not use.
    return DecompressJpegWith(DecompressorClient().Jpeg(), JpegKind::Lossy, columns, rows, 0, 0, source, length,
                              destination, destinationSize);
  } catch (...) {
    return false;
  }
}

bool TsgImageConverter::DecompressJpegLossy(int32_t columns, int32_t rows, const uint8_t* source, uint32_t length,
                                            uint8_t* destination, uint32_t destinationSize,
                                            const std::string& photometric) {
  try {
    // Names the colour space the stream is to be read in, for streams whose own markers do not
    // settle it as the image header does.
    return DecompressJpegWith(DecompressorClient().Jpeg(), JpegKind::Lossy, columns, rows, 0, 0, source, length,
                              destination, destinationSize, JpegColourSpaceOf(photometric));
  } catch (...) {
    return false;
  }
}

// Compares the exact text. Other values, such as YBR_ICT or MONOCHROME2, leave the choice to the
// stream.
int32_t TsgImageConverter::JpegColourSpaceOf(const std::string& photometric) {
  if (photometric == "RGB") return orn_codec::kJpegColourRGB;
  if (photometric == "YBR_FULL" || photometric == "YBR_FULL_422" || photometric == "YBR_PARTIAL_422" ||
      photometric == "YBR_PARTIAL_420")
    return orn_codec::kJpegColourYCbCr;
  return orn_codec::kJpegColourAsStream;
}

bool TsgImageConverter::DecompressRle(int32_t columns, int32_t rows, int32_t bits, const uint8_t* source,
                                      uint32_t length, uint8_t* destination, uint32_t destinationSize) {
  FErrorText.clear();
  // Decode is not given the destination size, so the room is checked beforehand. A 512 x 512 frame
  // of 12-bit samples needs 524288 bytes.
  if (PixelCount(columns, rows) * (bits > 8 ? 2 : 1) > destinationSize) {
    FErrorText = "Decoded frame does not fit the destination";
    return false;
  }
  // An exception (no memory for the client) answers false here: the engine decodes on its
  // reader thread, where an exception passed on ended the program.
  try {
    return DecompressorClient().Rle().Decode(columns, rows, bits > 8 ? 16 : 8, source, length, destination);
  } catch (...) {
    return false;
  }
}

bool TsgImageConverter::DecompressRleRGB(int32_t columns, int32_t rows, int32_t planar, const uint8_t* source,
                                         uint32_t length, uint8_t* destination, uint32_t destinationSize) {
  FErrorText.clear();
  // Three bytes per pixel are needed whether the output is planar or interleaved.
  if (PixelCount(columns, rows) * 3 > destinationSize) {
    FErrorText = "Decoded frame does not fit the destination";
    return false;
  }
  // An exception answers false, as for the grey frames: passed on, it ended the program on the
  // engine's reader thread.
  try {
    return DecompressorClient().Rle().DecodeRGB(columns, rows, planar != 0 ? 1 : 0, source, length, destination);
  } catch (...) {
    return false;
  }
}

// Expects six RLE segments, the high and low byte planes of red, green and blue in turn, and
// writes interleaved little-endian 16-bit samples. The destination may be partly filled when a
// later segment fails.
bool TsgImageConverter::DecompressRleRGB16(int32_t columns, int32_t rows, const uint8_t* source, uint32_t length,
                                           uint8_t* destination, uint32_t destinationSize) {
  FErrorText.clear();
  const uint64_t n = PixelCount(columns, rows);
  // An empty picture is refused here, so the plane buffer below always holds at least one pixel.
  if (n == 0 || n * 6 > destinationSize) {
    FErrorText = "Decoded frame does not fit the destination";
    return false;
  }
  // Header fields are little-endian and are put together byte by byte, whatever the alignment of
  // the source or the byte order of the machine.
  auto word = [&](uint32_t at) {
    return uint32_t(source[at]) | uint32_t(source[at + 1]) << 8 | uint32_t(source[at + 2]) << 16 |
           uint32_t(source[at + 3]) << 24;
  };
  // The length test comes before the first read of the header, which takes up 64 bytes.
  if (source == nullptr || length < 64 || word(0) != 6) {
    FErrorText = "RLE segment count does not match the image";
    return false;
  }
  for (uint32_t s = 0; s < 6; ++s) {
    // A segment ends where the next one starts, and the sixth runs to the end of the data. For
    // segment 0 the start is read at byte 4 and the end at byte 8. The checks keep the offsets in
    // ascending order, behind the header and inside the data; an empty segment passes.
    const uint32_t start = word(4 + 4 * s), end = s < 5 ? word(8 + 4 * s) : length;
    if (start < 64 || start > end || end > length) {
      FErrorText = "RLE segment offset out of range";
      return false;
    }
  }
  // The component decodes byte planes of one, two or three segments: each segment in turn is
  // handed to it as the only one of a copy of the frame whose header names just that segment.
  // An exception (no memory for the copies) answers false: passed on, it ended the program on
  // the engine's reader thread.
  try {
    std::vector<uint8_t> frame(source, source + length);
    std::vector<uint8_t> plane(size_t(n), 0);
    for (uint32_t s = 0; s < 6; ++s) {
      const uint8_t one[4] = {1, 0, 0, 0};
      std::memcpy(frame.data(), one, 4);
      // The offset is taken from the untouched source, because the same field in the copy is
      // overwritten on every round.
      std::memcpy(frame.data() + 4, source + 4 + 4 * s, 4);
      if (!DecompressorClient().Rle().Decode(columns, rows, 8, frame.data(), length, plane.data())) return false;
      // Segment 3 gives sample 1 and byte 0, the low byte of green, which for the first pixel is
      // destination byte 2; its high byte came from segment 2 and lies at byte 3.
      const size_t sample = s / 2, byte = s % 2 == 0 ? 1 : 0;  // high byte first in the file
      for (size_t i = 0; i < size_t(n); ++i) destination[(i * 3 + sample) * 2 + byte] = plane[i];
    }
    return true;
  } catch (...) {
    return false;
  }
}
